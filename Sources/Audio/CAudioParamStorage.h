#pragma once

#include "Audio/CAudioParamData.h"
#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

class CAudioParamInfo;
class CError;
class CInputStream;
class COutputStream;
struct CAudioParamChange;

// The value snapshot of one parameter: groups x elements x element-size doubles, string and raw values as
// keys of the snapshot's own items, and a default block from which groups are padded. It serves as a
// parameter's live values and defaults, a process's bound copy and a listener's snapshot; its storage block
// is the one stream form of parameter values.
//
// Shape: element size, data type, the single-group and single-element flags and the definition version. A
// change is written only into a snapshot that holds a shape equal to the change's (a change for every group
// gives the snapshot its shape). For string and raw data every element holds a key of an item that no other
// element uses; the default block owns its items the same way.
//
// No lock of its own: a parameter's snapshots are used under the parameter's lock, a process's and a
// listener's on the thread that owns them.
class CAudioParamStorage {
public:
    // Bounds against absurd sizes from damaged or hostile data: groups of a snapshot, and values (doubles)
    // in one group, one change or the default block.
    static constexpr int32_t kMaxGroups = 65536;
    static constexpr int32_t kMaxValues = 1 << 22;

    // The values and items of a change read from its message form; the change points into it.
    struct CChangeHolder {
        CArray<double, 16 * sizeof(double)> values;
        CAudioParamData items;
    };

    CAudioParamStorage() = default;
    CAudioParamStorage(const CAudioParamStorage &) = delete;
    CAudioParamStorage &operator=(const CAudioParamStorage &) = delete;
    ~CAudioParamStorage();

    // clear, then the shape of the description; the snapshot holds a shape from now on.
    void setShape(const CAudioParamInfo &description);
    // clear, then the given shape; the snapshot holds a shape from now on.
    void reset(int32_t elementSize, uint32_t dataType, uint8_t isSingleGroup, uint8_t isSingleElement,
               uint32_t definitionVersion);
    // Frees every group, every item (the key counter starts again) and the default block; keeps the shape.
    void clear();
    // Removes groups from the last one down (their items too), or appends groups with no elements.
    void setGroupCount(int32_t count);
    // The central write: see CAudioParamChange. A change for every group re-initialises the snapshot; any
    // other change is ignored unless the snapshot holds a shape equal to the change's. A change with a
    // negative group or element field, or beyond kMaxGroups or kMaxValues, is ignored as well.
    void applyChange(const CAudioParamChange &change);
    // True when applyChange would leave the snapshot exactly as it is (numeric values compared bit for bit;
    // a change of every group must find group 0 alone and the default block holding its values). Changes of
    // string or raw values are not compared: false.
    bool holdsChange(const CAudioParamChange &change) const;
    // Resets to the description's defaults: its shape, its default group 0 as default block, then default
    // group i written to group i (only i = group when group is not -1), each cut after lastElement when
    // lastElement is not -1.
    void initDefaults(const CAudioParamInfo &description, int32_t group, int32_t lastElement);
    // Replaces the default block by a copy of count values; string and raw values are keys of `items`.
    void setDefaults(int32_t count, const double *values, const CAudioParamData *items);
    // Replaces every group by a copy of the source's groups (items copied under new keys); the source must
    // have the same element size and data type. Shape, default block and the initialised flag stay.
    void copyGroupsFrom(const CAudioParamStorage &source);
    // Clamps every numeric component into its range from the description (the larger bound is the upper
    // one); a value that is not a number becomes the lower bound. String and raw keys are left alone.
    void clampToRange(const CAudioParamInfo &description);

    // Writes a storage block of one group, or of every group for group -1. A group the snapshot does not
    // hold is written as a group without elements. String and raw items are renumbered 1, 2, 3 ... in
    // writing order.
    CError *save(COutputStream &stream, int32_t group) const;
    // Reads a storage block into a snapshot that already has its element size and data type. The whole
    // block is read and checked first: a failure (version, format, damage, a key without item, an absurd
    // count, a short stream) leaves the snapshot unchanged. Shape flags, definition version and default
    // block are never touched.
    CError *load(CInputStream &stream);

    // The message form of a change: nine u32 fields, then the values (numeric) or the keys followed by an
    // item block (string and raw, items renumbered 1, 2, 3 ...).
    static CError *write(const CAudioParamChange &change, COutputStream &stream);
    // Reads the message form; on success the change's values and data set point into the holder.
    static CError *read(CChangeHolder &holder, CInputStream &stream, CAudioParamChange &change);

    // --- shape ---

    bool isInitialised() const { return m_initialised != 0; }
    int32_t getElementSize() const { return m_elementSize; }
    uint32_t getDataType() const { return m_dataType; }
    uint8_t isSingleGroup() const { return m_isSingleGroup; }
    uint8_t isSingleElement() const { return m_isSingleElement; }
    uint32_t getDefinitionVersion() const { return m_definitionVersion; }
    // Copies the five shape fields into a change.
    void copyShapeTo(CAudioParamChange &change) const;
    // True when the five shape fields equal the change's.
    bool hasShapeOf(const CAudioParamChange &change) const;
    bool hasItems() const { return m_dataType != 0; }

    // --- contents ---

    int32_t getGroupCount() const { return m_groups.count(); }
    // Elements of group g; 0 for a group the snapshot does not hold.
    int32_t getElementCount(int32_t g) const;
    // The values of group g (element count x element size), or null when it holds none.
    const double *getValues(int32_t g) const;
    // The default block: its length in doubles, its element count and its values.
    int32_t getDefaultCount() const { return m_defaults.count(); }
    int32_t getDefaultElementCount() const;
    const double *getDefaultValues() const { return m_defaults.data(); }
    // The items the string and raw values refer to.
    const CAudioParamData &getItems() const { return m_items; }

private:
    struct Group {
        double *values;
        int32_t count;
        int32_t capacity;
    };

    // Grows a group's array to hold at least n doubles, keeping its contents.
    static void growGroup(Group &group, int32_t n);
    static void freeGroup(Group &group);
    // Removes the items of every key held by elements [from, to) of a group.
    void removeKeys(const Group &group, int32_t from, int32_t to);
    // The key under which this snapshot keeps a copy of the item that value stands for in source. A value
    // that names no item of source gets a new empty item of the snapshot's type.
    int32_t importItem(double value, const CAudioParamData *source);
    // Copies the item that one of this snapshot's values stands for into a fresh set; returns its key there.
    int32_t exportItem(double value, CAudioParamData &fresh) const;
    void writeGroup(int32_t g, const CAudioParamChange &change);

    int32_t m_elementSize = 0;
    uint32_t m_dataType = 0;
    uint8_t m_isSingleGroup = 0;
    uint8_t m_isSingleElement = 0;
    uint32_t m_definitionVersion = 0;
    CAudioParamData m_items;
    CArray<Group, 4 * sizeof(Group)> m_groups;
    uint8_t m_initialised = 0;
    CArray<double, 16 * sizeof(double)> m_defaults;
};

} // namespace tarn
