#pragma once
// Storing and loading drawing objects. No board stores its drawing today, so the format
// is small and our own. One object is its class record, then its fields in class order:
//
//   class name   uint8 length, then that many ASCII bytes ("CDrawRect")
//   schema       uint32, 0
//   CDrawObj     rect (4 x int32), drawing, visible, owner, number, erased, bounds,
//                target owner, target number, outline, pen (style, width x, width y,
//                colour), filled, brush (style, colour, hatch as uint64), kind
//   CDrawRect    shape
//   CDrawPoly    stroke kind, point count, the points (x, y)
//   CDrawText    font (the LOGFONTW fields in order, the face as 32 UTF-16 units), text
//   CDrawMark    image path
//   CDrawMoveObj dx, dy
//
// Integers are little-endian (BOOL and int 32 bits); a text is a uint32 count of UTF-16
// units followed by the units. History links and the object a record acts on are
// pointers and are not stored. Seven classes are stored as themselves; the others (the
// focus rectangle, captures, the check stamp, group moves) as CDrawObj.
#include <QDataStream>

#include <memory>
#include <string>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

class QIODevice;
class CDrawObj;
struct DrawModelPolicy;

// The class an object is stored as: its name, its schema and how an empty object of it
// is made when one is loaded.
struct CRuntimeClass {
    const char* className;
    unsigned schema;
    std::unique_ptr<CDrawObj> (*createObject)();
};

// The fields of one object on their way to or from a device. Every call on a failed
// archive (a short read, a count out of range, a device that stopped writing) does
// nothing, so a caller checks Ok() once at the end.
class CArchive {
public:
    enum class Mode { Store, Load };
    CArchive(QIODevice& device, Mode mode);

    bool IsStoring() const { return m_mode == Mode::Store; }
    bool IsLoading() const { return m_mode == Mode::Load; }
    bool Ok() const { return m_ok && m_stream.status() == QDataStream::Ok; }
    // Fails the archive unless `condition` holds (a loaded count in range); then Ok().
    bool Check(bool condition);

    // Each writes the value when storing and reads into it when loading.
    CArchive& operator&(std::int32_t& value);
    CArchive& operator&(std::uint32_t& value);
    CArchive& operator&(std::uint8_t& value);
    CArchive& operator&(std::uint64_t& value);
    CArchive& operator&(std::wstring& text);
    CArchive& operator&(RECT& rect);
    CArchive& operator&(POINT& point);
    CArchive& operator&(LOGPEN& pen);
    CArchive& operator&(LOGBRUSH& brush);
    CArchive& operator&(LOGFONTW& font);

    // The class record that begins an object: stored from `cls`, or when loading read
    // and looked up among the stored classes (null for an unknown class or schema).
    const CRuntimeClass* ClassRecord(const CRuntimeClass* cls);

private:
    bool Fits(std::uint64_t bytes);

    QDataStream m_stream;
    Mode m_mode;
    bool m_ok = true;
};

// Reads one object written by CDrawObj::WriteTo for a board run with `policy`; null for
// a truncated or malformed object or an unknown class.
std::unique_ptr<CDrawObj> ReadDrawObject(QIODevice& device, const DrawModelPolicy& policy);
