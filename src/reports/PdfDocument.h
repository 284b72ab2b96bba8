#pragma once
// One PDF being written, over libharu: pages, base-14 fonts in WinAnsiEncoding, texts, lines and
// filled boxes. Saved whole through a temporary file and a rename. It can record what it draws,
// so layout tests read positions without parsing the PDF.
#include <map>
#include <string>
#include <string_view>
#include <vector>

// What one drawing call placed on a page (page numbers from 1).
struct PdfDrawing {
    enum class Kind { Text, Line, Box } kind;
    int page = 0;
    float x = 0, y = 0;   // text position, line start, box corner
    float x2 = 0, y2 = 0; // line end, box width and height
    std::string text;     // UTF-8, as given
    std::string font;
    float size = 0;
};

// UTF-8 to the fonts' encoding, which holds Windows-1252; characters it lacks become "?".
std::string ToWinAnsi(std::string_view utf8);

// The result of a report that would have no page: nothing is written (a PDF needs one page).
inline constexpr int kPdfNoPage = -2;

class PdfDocument {
public:
    // Compression on; with an outline title, the document opens with an outline entry per page.
    explicit PdfDocument(std::string outlineTitle = {});
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // False when libharu could not make a document; every other call then does nothing.
    bool IsOpen() const { return m_doc != nullptr; }
    void RecordDrawings(bool on) { m_recording = on; }
    const std::vector<PdfDrawing>& Drawings() const { return m_drawings; }
    int PageCount() const { return m_pageCount; }

    void AddPage(float width, float height);
    void SetFont(const std::string& name, float size);
    // The colour of the texts that follow (0-1 each); black until set.
    void SetTextColour(float red, float green, float blue);
    void Text(float x, float y, std::string_view utf8);
    // The width of a text in the current font and size.
    float TextWidth(std::string_view utf8) const;
    // A text that must end within `width` (a cell): drawn smaller when it is wider, but not below
    // `minimumSize`; what still does not fit is cut and ends in "…".
    void FittedText(float x, float y, float width, std::string_view utf8, float minimumSize = 0);
    void Line(float x1, float y1, float x2, float y2, float width);
    void FillBox(float x, float y, float width, float height, float red, float green, float blue);

    // 0 when written; kPdfNoPage without a page; else libharu's error code, or the file error
    // codes of libharu when the file could not be replaced (the old file is then kept).
    int Save(const std::string& path);

private:
    void* m_doc = nullptr;
    void* m_page = nullptr;
    void* m_outlineRoot = nullptr;
    std::map<std::string, void*> m_fonts;
    std::string m_fontName;
    float m_fontSize = 0;
    float m_textColour[3] = {0, 0, 0};
    int m_pageCount = 0;
    unsigned long m_firstError = 0;
    bool m_recording = false;
    std::vector<PdfDrawing> m_drawings;

    // The longest start of the text that, with "…" after it, is no wider than `width`.
    std::string CutToWidth(std::string_view utf8, float width) const;
    static void OnError(unsigned long error, unsigned long detail, void* self);
    void Record(PdfDrawing drawing);
};
