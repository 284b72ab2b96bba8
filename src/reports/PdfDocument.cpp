/*
 * Draws pages through libharu and writes the finished document to disk. AddPage makes the current
 * page, and SetFont, Text, Line and FillBox return at once while there is none. Texts pass through
 * ToWinAnsi on their way to libharu, while the recorded drawing keeps the UTF-8. The drawing calls
 * check no status: libharu reports failures to OnError, which holds the first code until Save
 * needs it. The class keeps its handles as void pointers, so its header does without hpdf.h, and
 * Doc and Page cast them back.
 */
#include "reports/PdfDocument.h"

#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "core/WriteSteps.h"

#include <hpdf.h>

#include <algorithm>

namespace {

// The base fonts' encoding that holds every character of Windows-1252.
constexpr const char* kEncoding = "WinAnsiEncoding";
// The title every page's outline entry carries.
constexpr const char* kPageOutlineTitle = "ISO8859-3";

HPDF_Doc Doc(void* handle) {
    return static_cast<HPDF_Doc>(handle);
}
HPDF_Page Page(void* handle) {
    return static_cast<HPDF_Page>(handle);
}

} // namespace

// Plain ASCII is copied as it is, since both encodings agree on bytes below 0x80; one byte with
// the high bit set sends the whole text through the conversion.
std::string ToWinAnsi(std::string_view utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        return std::string(utf8);
    }
    return Utf8ToCp1252(utf8);
}

// A later error cannot overwrite the one that began the trouble. `self` is the pointer the
// constructor hands to HPDF_New.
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
    // Without a title m_outlineRoot stays null, and AddPage then creates no entries.
    if (!outlineTitle.empty()) {
        HPDF_SetPageMode(Doc(m_doc), HPDF_PAGE_MODE_USE_OUTLINE);
        m_outlineRoot = HPDF_CreateOutline(Doc(m_doc), nullptr, outlineTitle.c_str(), nullptr);
        HPDF_Outline_SetOpened(static_cast<HPDF_Outline>(m_outlineRoot), HPDF_TRUE);
    }
}

// HPDF_Free also releases the pages, fonts and outlines of the document, so the other handles need
// no cleanup.
PdfDocument::~PdfDocument() {
    if (m_doc) {
        HPDF_Free(Doc(m_doc));
    }
}

void PdfDocument::AddPage(float width, float height) {
    if (!m_doc) {
        return;
    }
    CountWriteStep();
    m_page = HPDF_AddPage(Doc(m_doc));
    ++m_pageCount;
    HPDF_Page_SetWidth(Page(m_page), width);
    HPDF_Page_SetHeight(Page(m_page), height);
    if (m_outlineRoot) {
        HPDF_Outline entry = HPDF_CreateOutline(
            Doc(m_doc), static_cast<HPDF_Outline>(m_outlineRoot), kPageOutlineTitle, nullptr);
        HPDF_Destination destination = HPDF_Page_CreateDestination(Page(m_page));
        // The entry leads to the page's top left corner at zoom 1; y counts from the bottom of the
        // page, so the top is `height`.
        HPDF_Destination_SetXYZ(destination, 0, height, 1);
        HPDF_Outline_SetDestination(entry, destination);
    }
    // libharu keeps the font per page, so a new page has none until SetFont is called again.
    m_fontName.clear();
}

void PdfDocument::SetFont(const std::string& name, float size) {
    if (!m_page) {
        return;
    }
    // A reference to the map's slot: a new name starts as null and the lookup below fills it. A
    // failed lookup leaves null, so the next call tries again.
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
    const std::string bytes = ToWinAnsi(utf8);
    // Set for each text, because texts and boxes share the page's fill colour and FillBox changes
    // it.
    HPDF_Page_SetRGBFill(Page(m_page), m_textColour[0], m_textColour[1], m_textColour[2]);
    HPDF_Page_BeginText(Page(m_page));
    HPDF_Page_TextOut(Page(m_page), x, y, bytes.c_str());
    HPDF_Page_EndText(Page(m_page));
    Record({PdfDrawing::Kind::Text, m_pageCount, x, y, 0, 0, std::string(utf8), m_fontName,
            m_fontSize});
}

float PdfDocument::TextWidth(std::string_view utf8) const {
    if (!m_page) {
        return 0;
    }
    return HPDF_Page_TextWidth(Page(m_page), ToWinAnsi(utf8).c_str());
}

void PdfDocument::FittedText(float x, float y, float width, std::string_view utf8,
                             float minimumSize) {
    const float natural = TextWidth(utf8);
    // A width of 0 (no page, empty text) must leave here, before the division below.
    if (natural <= width || natural <= 0) {
        Text(x, y, utf8);
        return;
    }
    const std::string font = m_fontName;
    const float size = m_fontSize;
    // Width grows in proportion to size: size 10, a natural width of 80 and a cell of 50 give
    // 6.25. With a minimum of 7 the text is drawn at 7 and cut.
    const float fitted = size * width / natural;
    // The new size has to be in force before CutToWidth, which measures in the current font.
    SetFont(font, std::max(fitted, minimumSize));
    Text(x, y, fitted >= minimumSize ? std::string(utf8) : CutToWidth(utf8, width));
    SetFont(font, size);
}

// Measures again after each character dropped. When even the ellipsis alone is too wide, it is
// still returned.
std::string PdfDocument::CutToWidth(std::string_view utf8, float width) const {
    const std::string ellipsis = "\u2026";
    std::string kept(utf8);
    while (!kept.empty() && TextWidth(kept + ellipsis) > width) {
        // One whole character: its continuation bytes, then its first byte.
        unsigned char last = 0;
        // For "é" (C3 A9) the first pass removes A9, a continuation byte, and the second removes
        // C3 and ends the loop.
        do {
            last = static_cast<unsigned char>(kept.back());
            kept.pop_back();
        } while (!kept.empty() && (last & 0xC0) == 0x80);
    }
    return kept + ellipsis;
}

void PdfDocument::Line(float x1, float y1, float x2, float y2, float width) {
    if (!m_page) {
        return;
    }
    HPDF_Page_SetLineWidth(Page(m_page), width);
    HPDF_Page_MoveTo(Page(m_page), x1, y1);
    HPDF_Page_LineTo(Page(m_page), x2, y2);
    HPDF_Page_Stroke(Page(m_page));
    // For a line, the recorded `size` is the line width.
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

// Returns -1 when there is no document at all.
int PdfDocument::Save(const std::string& path) {
    if (!m_doc) {
        return -1;
    }
    if (m_pageCount == 0) {
        return kPdfNoPage;
    }
    // Replaces the outline mode the constructor may have set: the entries stay in the file, but
    // viewers are not asked to open the outline panel.
    HPDF_SetPageMode(Doc(m_doc), HPDF_PAGE_MODE_USE_NONE);
    if (HPDF_SaveToStream(Doc(m_doc)) != HPDF_OK) {
        return static_cast<int>(m_firstError ? m_firstError : HPDF_FILE_IO_ERROR);
    }
    // Rewinds the stream, so that the reads below start at its first byte.
    HPDF_ResetStream(Doc(m_doc));
    // Copied in pieces: the document is already whole in libharu's stream.
    PendingFile file(path);
    std::string piece(1 << 16, '\0');
    for (;;) {
        // A stopped job leaves the old file as it was.
        CheckWriteStop();
        // Goes in as the room in the buffer and comes back as the bytes read.
        HPDF_UINT32 size = static_cast<HPDF_UINT32>(piece.size());
        const HPDF_STATUS read =
            HPDF_ReadFromStream(Doc(m_doc), reinterpret_cast<HPDF_BYTE*>(piece.data()), &size);
        // Written before the status is looked at, because the last bytes can arrive together with
        // the end of the stream: 100000 bytes come as 65536, then 34464 with HPDF_STREAM_EOF.
        if (size > 0 && !file.Write(std::string_view(piece).substr(0, size))) {
            break;
        }
        if (read == HPDF_STREAM_EOF) {
            const ReplaceResult written = file.Commit();
            if (written) {
                return 0;
            }
            return written.status == ReplaceStatus::CannotOpen ? HPDF_FILE_OPEN_ERROR
                                                               : HPDF_FILE_IO_ERROR;
        }
        if (read != HPDF_OK) {
            break;
        }
    }
    file.Discard();
    return file.IsOpen() ? HPDF_FILE_IO_ERROR : HPDF_FILE_OPEN_ERROR;
}
