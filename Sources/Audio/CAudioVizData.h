#pragma once
// Visualisation records: time-stamped items of display data that travel from the engine side of an instance
// to its editors inside "viz-data" packets. Each record type writes and reads its own payload; the packet
// entry around it (type id, payload size) belongs to the collector's writer and to the factory readRecord.
//
// Payload layouts (little-endian; a string is a u32 byte length and UTF-8 bytes):
//   every type   channel u32, group u32, aux u32, time f64, index u32               (24 bytes)
//   meter (0)    real1 f64, real2 f64                                               (40 bytes in all)
//   info (1)     text string, int1 u32                                              (32 + L)
//   spectrum (3) count n u32, n values f64, real1 f64, int1 u32, int2 u32, real2 f64 (52 + 8n)
//   colour (4)   red f64, green f64, blue f64                                       (48)
// Type id 2 has no record type.
//
// A record has one owner at a time and no lock: the producer, then the collector (its own map or an export
// slot's queue), and on the editor side whoever the factory hands it to.
#include "Core/CCheckedObject.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CError;
class CInputStream;
class COutputStream;

class CAudioVizData : public CCheckedObject {
public:
    static constexpr uint32_t kTypeMeter = 0;
    static constexpr uint32_t kTypeInfo = 1;
    static constexpr uint32_t kTypeSpectrum = 3;
    static constexpr uint32_t kTypeRGB = 4;
    // Size of the fields every payload begins with.
    static constexpr int32_t kBasePayloadSize = 24;

    ~CAudioVizData() override;
    CAudioVizData(const CAudioVizData &) = delete;
    CAudioVizData &operator=(const CAudioVizData &) = delete;

    // Appends the payload (neither the type id nor a size). The first failing write ends it.
    virtual CError *write(COutputStream &stream) const;
    // Reads a payload of the record's own type; the entry header has been read already. The first failing
    // read ends it, and the fields read before it keep their new values.
    virtual CError *read(CInputStream &stream);

    // Reads one packet entry: type id, payload size, payload. On success the record pointer holds the record
    // read (the one it held before is deleted), or null for a type without a record type, whose payload is
    // skipped by its size. On failure the pointer keeps what it held. Known types read exactly their own
    // payload; their size is not consulted.
    static CError *readRecord(CInputStream &stream, CAudioVizData *&record);

    const uint32_t type;
    // Consumers whose channel filter is -1 or equal get the record; -1 reaches every channel filter.
    int32_t channel = -1;
    int32_t group = -1;
    // Carried unchanged; nothing interprets it.
    int32_t aux = 0;
    // Engine-clock seconds at which the record applies.
    double time = 0.0;
    // A consumer gets the record only when its own index equals this.
    int32_t index = 0;

protected:
    explicit CAudioVizData(uint32_t typeId) : type(typeId) {}
};

// A pair of meter readings.
class CAudioVizDataMeter : public CAudioVizData {
public:
    CAudioVizDataMeter() : CAudioVizData(kTypeMeter) {}
    CError *write(COutputStream &stream) const override;
    CError *read(CInputStream &stream) override;

    double real1 = 0.0;
    double real2 = 0.0;
};

// An information text with a number.
class CAudioVizDataInfo : public CAudioVizData {
public:
    CAudioVizDataInfo() : CAudioVizData(kTypeInfo) {}
    CError *write(COutputStream &stream) const override;
    CError *read(CInputStream &stream) override;

    CString text;
    uint32_t int1 = 0;
};

// A run of values with four scalars. Up to four values live inside the record; a longer run takes one block
// of exactly 8 x count bytes from the runtime heap, owned by the record.
class CAudioVizDataSpectrum : public CAudioVizData {
public:
    // Values a record holds without a heap block.
    static constexpr int32_t kInlineValues = 4;

    CAudioVizDataSpectrum() : CAudioVizData(kTypeSpectrum) {}
    ~CAudioVizDataSpectrum() override;
    CError *write(COutputStream &stream) const override;
    // A count that cannot be a run of doubles in a 32-bit size, or that reaches past the bytes the stream
    // still holds, fails before the old values are dropped or anything is allocated.
    CError *read(CInputStream &stream) override;

    // Replaces the values with a copy of count values (none for count <= 0); false, with the record left
    // without values, when the storage cannot be allocated.
    bool setValues(const double *values, int32_t count);
    const double *getValues() const { return m_values; }
    int32_t getValueCount() const { return m_count; }
    // True while the values live in the room inside the record.
    bool isInline() const { return m_values == m_room; }

    double real1 = 0.0;
    uint32_t int1 = 0;
    uint32_t int2 = 0;
    double real2 = 0.0;

private:
    // Drops the values: frees a heap block; the record then holds none.
    void freeValues();
    // Storage for count values (the room, or a new heap block), made current with that count; false when a
    // heap block cannot be allocated.
    bool allocateValues(int32_t count);

    double m_room[kInlineValues] = {};
    double *m_values = nullptr;
    int32_t m_count = 0;
};

// A colour.
class CAudioVizDataRGB : public CAudioVizData {
public:
    CAudioVizDataRGB() : CAudioVizData(kTypeRGB) {}
    CError *write(COutputStream &stream) const override;
    CError *read(CInputStream &stream) override;

    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

} // namespace tarn
