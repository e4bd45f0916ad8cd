#pragma once
// A process made of an ordered chain of owned sub-processes, its parts: input port 0 is forwarded to the first
// part, each part feeds the next on port 0, and the last part stands for the process's output. With no parts
// the input passes straight through to the output links. Parts are made from definitions and inserted or
// removed anywhere in the chain while the process runs; the wiring around them is mended at once.
//
// Audio thread only (or the thread that builds the process), like every process.
#include "Audio/CAudioProcessBase.h"
#include "Core/CArray.h"
#include "Core/CString.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioProcessDefBase;

class CModProcessSeq : public CAudioProcessBase {
public:
    // One part: its full name (which the process refers to for its whole life) and the owned process.
    struct Part {
        Part() = default;
        ~Part();
        Part(const Part &) = delete;
        Part &operator=(const Part &) = delete;
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *block) noexcept;

        CString name;
        CAudioProcessBase *process = nullptr;
    };

    // A container without parts: its input passes through.
    CModProcessSeq();
    // Deletes the parts, last first.
    ~CModProcessSeq() override;

    // Reset: the base's reset, then every part's, in order.
    void reset() override;
    // Disconnection: every part's, in order, then the base's.
    void disconnect() override;

    // Creates a part of the definition at position index (0 to the part count) and wires it into the chain.
    // The part is named after this process, a dot, the name and, with numbered names, the next serial. A
    // stack index of -1 stands for this process's own element index. An error of the part's init is logged
    // and the part stays; a part whose process could not be made at all is dropped and the chain is wired as
    // before. Returns false in that case (or for an index out of range).
    bool insertPart(int32_t index, const CString &name, CAudioProcessDefBase *definition, int32_t stackIndex);
    // Unwires and deletes the part at position index; the parts around it are linked to each other.
    void removePart(int32_t index);

    // Binds the parameter the definition allocates at the index under this process's name (following the
    // collector's remapping); the changed groups land in *changedMask. *binding stays null when the
    // definition allocates nothing at the index.
    void bindPartParams(int32_t index, CAudioProcessParam **binding, int32_t *changedMask);

    // Runs one step of every part, in chain order.
    void runParts();

    int32_t partCount() const { return m_parts.count(); }
    const Part &part(int32_t index) const { return *m_parts[index]; }
    int32_t nextSerial() const { return m_nextSerial; }

protected:
    bool m_numberedNames = false;
    int32_t m_nextSerial = 0;

private:
    COwningArray<Part, 4 * sizeof(void *)> m_parts;
};

} // namespace tarn
