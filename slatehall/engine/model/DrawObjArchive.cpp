#include "slatehall/engine/model/DrawObjArchive.h"

#include <QIODevice>
#include <QString>

#include <array>
#include <cstring>

#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawPictures.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/model/DrawText.h"

namespace {

// Longest text and stroke a stored object may hold: far above anything drawn by hand,
// low enough that a malformed count cannot make a load allocate without end.
constexpr std::uint32_t kMaxTextUnits = 1u << 20;
constexpr std::uint32_t kMaxPoints = 1u << 22;
constexpr std::size_t kMaxClassName = 32;

template <class T>
std::unique_ptr<CDrawObj> CreateEmpty()
{
    return std::make_unique<T>();
}

const CRuntimeClass kDrawObjClass{"CDrawObj", 0, &CreateEmpty<CDrawObj>};
const CRuntimeClass kDrawRectClass{"CDrawRect", 0, &CreateEmpty<CDrawRect>};
const CRuntimeClass kDrawPolyClass{"CDrawPoly", 0, &CreateEmpty<CDrawPoly>};
const CRuntimeClass kDrawTextClass{"CDrawText", 0, &CreateEmpty<CDrawText>};
const CRuntimeClass kDrawMarkClass{"CDrawMark", 0, &CreateEmpty<CDrawMark>};
const CRuntimeClass kDrawEraserObjClass{"CDrawEraserObj", 0, &CreateEmpty<CDrawEraserObj>};
const CRuntimeClass kDrawMoveObjClass{"CDrawMoveObj", 0, &CreateEmpty<CDrawMoveObj>};

constexpr std::array<const CRuntimeClass*, 7> kStoredClasses{
    &kDrawObjClass,  &kDrawRectClass,       &kDrawPolyClass,    &kDrawTextClass,
    &kDrawMarkClass, &kDrawEraserObjClass, &kDrawMoveObjClass,
};

}  // namespace

CArchive::CArchive(QIODevice& device, Mode mode) : m_stream(&device), m_mode(mode)
{
    m_stream.setByteOrder(QDataStream::LittleEndian);
}

bool CArchive::Check(bool condition)
{
    if (!condition)
        m_ok = false;
    return Ok();
}

bool CArchive::Fits(std::uint64_t bytes)
{
    const QIODevice* device = m_stream.device();
    return Check(device->isSequential() || static_cast<std::uint64_t>(device->bytesAvailable()) >= bytes);
}

CArchive& CArchive::operator&(std::int32_t& value)
{
    if (Ok())
        IsStoring() ? (m_stream << value) : (m_stream >> value);
    return *this;
}

CArchive& CArchive::operator&(std::uint32_t& value)
{
    if (Ok())
        IsStoring() ? (m_stream << value) : (m_stream >> value);
    return *this;
}

CArchive& CArchive::operator&(std::uint8_t& value)
{
    if (Ok())
        IsStoring() ? (m_stream << value) : (m_stream >> value);
    return *this;
}

CArchive& CArchive::operator&(std::uint64_t& value)
{
    quint64 wide = value;
    if (Ok())
        IsStoring() ? (m_stream << wide) : (m_stream >> wide);
    value = wide;
    return *this;
}

CArchive& CArchive::operator&(std::wstring& text)
{
    if (!Ok())
        return *this;
    if (IsStoring()) {
        const QString utf16 = QString::fromStdWString(text);
        m_stream << static_cast<std::uint32_t>(utf16.size());
        for (QChar c : utf16)
            m_stream << c.unicode();
        return *this;
    }
    std::uint32_t count = 0;
    m_stream >> count;
    if (count > kMaxTextUnits || !Fits(std::uint64_t{count} * 2))
        m_ok = false;
    if (!Ok())
        return *this;
    std::u16string units(count, u'\0');
    for (char16_t& unit : units) {
        quint16 u = 0;
        m_stream >> u;
        unit = u;
    }
    text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdWString();
    return *this;
}

CArchive& CArchive::operator&(RECT& rect) { return *this & rect.left & rect.top & rect.right & rect.bottom; }
CArchive& CArchive::operator&(POINT& point) { return *this & point.x & point.y; }

CArchive& CArchive::operator&(LOGPEN& pen)
{
    std::uint32_t style = pen.lopnStyle;
    *this & style & pen.lopnWidth & pen.lopnColor;
    pen.lopnStyle = style;
    return *this;
}

CArchive& CArchive::operator&(LOGBRUSH& brush)
{
    std::uint32_t style = brush.lbStyle;
    std::uint64_t hatch = brush.lbHatch;
    *this & style & brush.lbColor & hatch;
    brush.lbStyle = style;
    brush.lbHatch = static_cast<std::uintptr_t>(hatch);
    return *this;
}

CArchive& CArchive::operator&(LOGFONTW& font)
{
    *this & font.lfHeight & font.lfWidth & font.lfEscapement & font.lfOrientation & font.lfWeight & font.lfItalic &
        font.lfUnderline & font.lfStrikeOut & font.lfCharSet & font.lfOutPrecision & font.lfClipPrecision &
        font.lfQuality & font.lfPitchAndFamily;
    for (char16_t& unit : font.lfFaceName) {
        std::uint32_t u = unit;
        *this & u;
        unit = static_cast<char16_t>(u);
    }
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    return *this;
}

const CRuntimeClass* CArchive::ClassRecord(const CRuntimeClass* cls)
{
    if (!Ok())
        return nullptr;
    if (IsStoring()) {
        const std::size_t length = std::strlen(cls->className);
        m_stream << static_cast<std::uint8_t>(length);
        m_stream.writeRawData(cls->className, static_cast<int>(length));
        m_stream << static_cast<std::uint32_t>(cls->schema);
        return cls;
    }
    std::uint8_t length = 0;
    m_stream >> length;
    if (length == 0 || length > kMaxClassName || !Fits(length)) {
        m_ok = false;
        return nullptr;
    }
    char name[kMaxClassName] = {};
    std::uint32_t schema = 0;
    if (m_stream.readRawData(name, length) != length)
        m_ok = false;
    m_stream >> schema;
    if (!Ok())
        return nullptr;
    for (const CRuntimeClass* stored : kStoredClasses) {
        if (std::strlen(stored->className) == length && std::memcmp(stored->className, name, length) == 0)
            return stored->schema == schema ? stored : nullptr;
    }
    return nullptr;
}

std::unique_ptr<CDrawObj> ReadDrawObject(QIODevice& device, const DrawModelPolicy& policy)
{
    CArchive ar(device, CArchive::Mode::Load);
    const CRuntimeClass* cls = ar.ClassRecord(nullptr);
    if (!cls)
        return nullptr;
    std::unique_ptr<CDrawObj> obj = cls->createObject();
    obj->SetPolicy(policy);
    obj->Serialize(ar);
    return ar.Ok() ? std::move(obj) : nullptr;
}

const CRuntimeClass* CDrawObj::GetRuntimeClass() const { return &kDrawObjClass; }

void CDrawObj::Serialize(CArchive& ar)
{
    ar & m_rect & m_drawing & m_visible & m_owner & m_number & m_erased & m_bounds & m_targetOwner &
        m_targetNumber & m_penOn & m_pen & m_brushOn & m_brush & m_kind;
}

bool CDrawObj::WriteTo(QIODevice& file)
{
    CArchive ar(file, CArchive::Mode::Store);
    ar.ClassRecord(GetRuntimeClass());
    Serialize(ar);
    return ar.Ok();
}

const CRuntimeClass* CDrawRect::GetRuntimeClass() const { return &kDrawRectClass; }

void CDrawRect::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    ar & m_shape;
}

const CRuntimeClass* CDrawPoly::GetRuntimeClass() const { return &kDrawPolyClass; }

void CDrawPoly::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    std::uint32_t count = static_cast<std::uint32_t>(m_count);
    ar & m_stroke & count;
    if (ar.IsStoring()) {
        for (int i = 0; i < m_count; ++i)
            ar & m_points[i];
        return;
    }
    FreePoints();
    if (!ar.Check(count <= kMaxPoints))
        return;
    for (std::uint32_t i = 0; i < count && ar.Ok(); ++i) {
        POINT p{0, 0};
        ar & p;
        AddPoint(p);
    }
}

const CRuntimeClass* CDrawText::GetRuntimeClass() const { return &kDrawTextClass; }

void CDrawText::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    ar & m_font & m_text;
}

const CRuntimeClass* CDrawMark::GetRuntimeClass() const { return &kDrawMarkClass; }

void CDrawMark::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    ar & m_imagePath;
}

// The erased object is named by the target owner and number that CDrawObj stores.
const CRuntimeClass* CDrawEraserObj::GetRuntimeClass() const { return &kDrawEraserObjClass; }

const CRuntimeClass* CDrawMoveObj::GetRuntimeClass() const { return &kDrawMoveObjClass; }

void CDrawMoveObj::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    ar & m_dx & m_dy;
}
