#include "reports/PdfDocument.h"

#include "core/ReplaceFile.h"
#include "core/TextCodec.h"

#include <hpdf.h>

#include <algorithm>
#include <array>

namespace {

constexpr const char* kEncoding = "ISO8859-3";

HPDF_Doc Doc(void* handle) {
    return static_cast<HPDF_Doc>(handle);
}
HPDF_Page Page(void* handle) {
    return static_cast<HPDF_Page>(handle);
}

// The code points of ISO-8859-3 bytes 0xA0..0xFF (0: no character).
constexpr std::array<char16_t, 96> kUpperHalf = {
    0x00A0, 0x0126, 0x02D8, 0x00A3, 0x00A4, 0,      0x0124, 0x00A7, 0x00A8, 0x0130, 0x015E, 0x011E,
    0x0134, 0x00AD, 0,      0x017B, 0x00B0, 0x0127, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x0125, 0x00B7,
    0x00B8, 0x0131, 0x015F, 0x011F, 0x0135, 0x00BD, 0,      0x017C, 0x00C0, 0x00C1, 0x00C2, 0,
    0x00C4, 0x010A, 0x0108, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0,      0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x0120, 0x00D6, 0x00D7, 0x011C, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x016C, 0x015C, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0,      0x00E4, 0x010B, 0x0109, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0,      0x00F1, 0x00F2, 0x00F3,
    0x00F4, 0x0121, 0x00F6, 0x00F7, 0x011D, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x016D, 0x015D, 0x02D9,
};

char IsoByte(char16_t unit) {
    if (unit < 0xA0) {
        return static_cast<char>(unit);
    }
    for (size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == unit) {
            return static_cast<char>(0xA0 + i);
        }
    }
    return '?';
}

} // namespace

std::string ToIso8859_3(std::string_view utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        return std::string(utf8);
    }
    std::string bytes;
    for (char16_t unit : Utf8ToUtf16(utf8)) {
        bytes += IsoByte(unit);
    }
    return bytes;
}

void PdfDocument::OnError(unsigned long error, unsigned long, void* self) {
    auto* document = static_cast<PdfDocument*>(self);
    if (document->m_firstError == 0) {
        document->m_firstError = error;
    }
}

PdfDocument::PdfDocument(std::string outlineTitle)
    : m_doc(HPDF_New(reinterpret_cast<HPDF_Error_Handler>(&PdfDocument::OnError), this)) {
    if (!m_doc) {
        return;
    }
    HPDF_SetCompressionMode(Doc(m_doc), HPDF_COMP_ALL);
    if (!outlineTitle.empty()) {
        HPDF_SetPageMode(Doc(m_doc), HPDF_PAGE_MODE_USE_OUTLINE);
        m_outlineRoot = HPDF_CreateOutline(Doc(m_doc), nullptr, outlineTitle.c_str(), nullptr);
        HPDF_Outline_SetOpened(static_cast<HPDF_Outline>(m_outlineRoot), HPDF_TRUE);
    }
}

PdfDocument::~PdfDocument() {
    if (m_doc) {
        HPDF_Free(Doc(m_doc));
    }
}

void PdfDocument::AddPage(float width, float height) {
    if (!m_doc) {
        return;
    }
    m_page = HPDF_AddPage(Doc(m_doc));
    ++m_pageCount;
    HPDF_Page_SetWidth(Page(m_page), width);
    HPDF_Page_SetHeight(Page(m_page), height);
    if (m_outlineRoot) {
        HPDF_Outline entry = HPDF_CreateOutline(
            Doc(m_doc), static_cast<HPDF_Outline>(m_outlineRoot), kEncoding, nullptr);
        HPDF_Destination destination = HPDF_Page_CreateDestination(Page(m_page));
        HPDF_Destination_SetXYZ(destination, 0, height, 1);
        HPDF_Outline_SetDestination(entry, destination);
    }
    m_fontName.clear();
}

void PdfDocument::SetFont(const std::string& name, float size) {
    if (!m_page) {
        return;
    }
    void*& font = m_fonts[name];
    if (!font) {
        font = HPDF_GetFont(Doc(m_doc), name.c_str(), kEncoding);
    }
    HPDF_Page_SetFontAndSize(Page(m_page), static_cast<HPDF_Font>(font), size);
    m_fontName = name;
    m_fontSize = size;
}

void PdfDocument::SetTextColour(float red, float green, float blue) {
    m_textColour[0] = red;
    m_textColour[1] = green;
    m_textColour[2] = blue;
}

void PdfDocument::Text(float x, float y, std::string_view utf8) {
    if (!m_page) {
        return;
    }
    const std::string bytes = ToIso8859_3(utf8);
    HPDF_Page_SetRGBFill(Page(m_page), m_textColour[0], m_textColour[1], m_textColour[2]);
    HPDF_Page_BeginText(Page(m_page));
    HPDF_Page_TextOut(Page(m_page), x, y, bytes.c_str());
    HPDF_Page_EndText(Page(m_page));
    Record({PdfDrawing::Kind::Text, m_pageCount, x, y, 0, 0, std::string(utf8), m_fontName,
            m_fontSize});
}

void PdfDocument::Line(float x1, float y1, float x2, float y2, float width) {
    if (!m_page) {
        return;
    }
    HPDF_Page_SetLineWidth(Page(m_page), width);
    HPDF_Page_MoveTo(Page(m_page), x1, y1);
    HPDF_Page_LineTo(Page(m_page), x2, y2);
    HPDF_Page_Stroke(Page(m_page));
    Record({PdfDrawing::Kind::Line, m_pageCount, x1, y1, x2, y2, {}, {}, width});
}

void PdfDocument::FillBox(float x, float y, float width, float height, float red, float green,
                          float blue) {
    if (!m_page) {
        return;
    }
    HPDF_Page_SetRGBFill(Page(m_page), red, green, blue);
    HPDF_Page_Rectangle(Page(m_page), x, y, width, height);
    HPDF_Page_Fill(Page(m_page));
    HPDF_Page_SetRGBFill(Page(m_page), 0, 0, 0);
    Record({PdfDrawing::Kind::Box, m_pageCount, x, y, width, height, {}, {}, 0});
}

void PdfDocument::Record(PdfDrawing drawing) {
    if (m_recording) {
        m_drawings.push_back(std::move(drawing));
    }
}

int PdfDocument::Save(const std::string& path) {
    if (!m_doc) {
        return -1;
    }
    HPDF_SetPageMode(Doc(m_doc), HPDF_PAGE_MODE_USE_NONE);
    if (HPDF_SaveToStream(Doc(m_doc)) != HPDF_OK) {
        return static_cast<int>(m_firstError ? m_firstError : HPDF_FILE_IO_ERROR);
    }
    std::string bytes(HPDF_GetStreamSize(Doc(m_doc)), '\0');
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ResetStream(Doc(m_doc));
    if (HPDF_ReadFromStream(Doc(m_doc), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) !=
            HPDF_OK &&
        size != bytes.size()) {
        return static_cast<int>(m_firstError ? m_firstError : HPDF_FILE_IO_ERROR);
    }
    bytes.resize(size);
    const ReplaceResult written = ReplaceFileContents(path, bytes);
    if (!written) {
        return written.status == ReplaceStatus::CannotOpen ? HPDF_FILE_OPEN_ERROR
                                                           : HPDF_FILE_IO_ERROR;
    }
    return 0;
}
