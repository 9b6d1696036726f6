// SPDX-License-Identifier: GPL-3.0-or-later
#include <dxflib/dl_dxf.h>
#include <dxflib/dl_writer_ascii.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "numbers/FixedText.h"
#include "templates/TemplateWriter.h"

namespace farrowick::templates {
namespace {

using geometry::Hole;
using geometry::Part;
using geometry::Wall;

constexpr const char* kOutlines = "OUTLINES";
constexpr const char* kCentres = "HOLE_CENTRES";
constexpr const char* kDimensions = "DIMENSIONS";
constexpr const char* kText = "TEXT";
constexpr double kGap = 45;  // between parts, room for ordinates and titles
constexpr double kPi = 3.14159265358979323846;

double D(long double value) { return static_cast<double>(value); }

// dxflib prints every number with 16 decimals into a buffer of 256 bytes and
// overruns it beyond about 1e238; the plan keeps parts far smaller, and this
// keeps any number that slips through from reaching the library.
constexpr double kLargestNumber = 1e12;

double Printable(double value)
{
    if (!(std::fabs(value) <= kLargestNumber))
        throw TemplateError("the DXF cannot hold the number " + SignificantText(value, 6));
    return value;
}

// DXF text is 8-bit: the symbols go in as the format's own control codes.
std::string DxfText(std::string text)
{
    auto replace = [&](const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replace("\u00B1", "%%p");
    replace("\u00D8", "%%c");
    replace("\u2014", "-");
    return text;
}

class Drawing {
public:
    Drawing(DL_Dxf& dxf, DL_WriterA& dw) : dxf_(dxf), dw_(dw) {}

    void Line(const char* layer, double x1, double y1, double x2, double y2)
    {
        dxf_.writeLine(dw_, DL_LineData(Printable(x1), Printable(y1), 0, Printable(x2), Printable(y2), 0),
                       Attributes(layer));
    }
    void Circle(const char* layer, double x, double y, double r)
    {
        dxf_.writeCircle(dw_, DL_CircleData(Printable(x), Printable(y), 0, Printable(r)), Attributes(layer));
    }
    void Point(const char* layer, double x, double y)
    {
        dxf_.writePoint(dw_, DL_PointData(Printable(x), Printable(y), 0), Attributes(layer));
    }
    void Rectangle(const char* layer, double x, double y, double w, double h)
    {
        for (const double value : {x, y, x + w, y + h})
            Printable(value);
        dxf_.writePolyline(dw_, DL_PolylineData(4, 0, 0, 1), Attributes(layer));
        dxf_.writeVertex(dw_, DL_VertexData(x, y));
        dxf_.writeVertex(dw_, DL_VertexData(x + w, y));
        dxf_.writeVertex(dw_, DL_VertexData(x + w, y + h));
        dxf_.writeVertex(dw_, DL_VertexData(x, y + h));
        dxf_.writePolylineEnd(dw_);
    }
    // hAlign 0 left, 1 centre, 2 right; vAlign 0 baseline, 2 middle, 3 top.
    void Text(const char* layer, double x, double y, double height, const std::string& text, int hAlign = 0,
              int vAlign = 0, double degrees = 0)
    {
        dxf_.writeText(dw_,
                       DL_TextData(Printable(x), Printable(y), 0, x, y, 0, Printable(height), 1, 0, hAlign, vAlign,
                                   DxfText(text), "STANDARD",
                                   degrees * kPi / 180),
                       Attributes(layer));
    }

private:
    static DL_Attributes Attributes(const char* layer) { return DL_Attributes(layer, 256, -1, "BYLAYER", 1.0); }

    DL_Dxf& dxf_;
    DL_WriterA& dw_;
};

// An anonymous file in memory, reachable by name while it is open.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("farrowick-dxf", MFD_CLOEXEC))
    {
        if (fd_ < 0)
            throw TemplateError(std::string("the DXF could not be started: ") + std::strerror(errno));
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string Name() const { return "/proc/self/fd/" + std::to_string(fd_); }

    std::string Contents() const
    {
        std::string text;
        char chunk[65536];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd_, chunk, sizeof chunk, at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw TemplateError(std::string("the DXF could not be read back: ") + std::strerror(errno));
            if (got == 0)
                break;
            text.append(chunk, static_cast<std::size_t>(got));
            at += got;
        }
        // dxflib reports no write errors: a text without its end was cut short.
        if (!text.ends_with("EOF\n"))
            throw TemplateError("the DXF could not be completed");
        return text;
    }

private:
    int fd_;
};

void WritePart(Drawing& dxf, const SheetPlan& plan, Wall wall)
{
    const TemplateOptions& o = plan.options;
    const Part& part = plan.geometry.PartOf(wall);
    const DxfPlacement at = DxfPartOrigin(plan, wall);
    const double height = D(part.height);
    const double length = D(part.length);

    dxf.Rectangle(kOutlines, at.x, at.y, length, height);
    const char left = CornerLetter(wall, part.leftMeets);
    const char right = CornerLetter(wall, part.rightMeets);
    dxf.Text(kText, at.x, at.y + height + 9, 5, WallTitle(wall) + " - seen from outside");
    dxf.Text(kText, at.x, at.y + height + 3.5, 2.5,
             std::string("Left end: corner ") + left + ", meets the " + geometry::WallName(part.leftMeets) +
                 ". Right end: corner " + right + ", meets the " + geometry::WallName(part.rightMeets) + ".");

    auto ordinate = [&](double x, long double value) {
        dxf.Line(kDimensions, x, at.y - 1.5, x, at.y - 9.5);
        dxf.Text(kDimensions, x, at.y - 10.5, 2.5, LengthText(value, o), 2, 2, 90);
    };
    ordinate(at.x, 0);
    ordinate(at.x + length, part.length);
    for (const Hole& hole : part.holes) {
        const double x = at.x + D(hole.u);
        const double y = at.y + D(hole.v);
        const double r = D(DrillOf(hole.kind, o)) / 2;
        dxf.Circle(kOutlines, x, y, r);
        dxf.Point(kCentres, x, y);
        dxf.Line(kCentres, x - r - 4, y, x + r + 4, y);
        dxf.Line(kCentres, x, y - r - 4, x, y + r + 4);
        dxf.Text(kText, x + 0.7 * r + 0.9, y + 0.7 * r + 1.0, 2.2,
                 HoleCode(hole) + " \u00D8" + LengthText(DrillOf(hole.kind, o), o));
        if (const std::string note = ScrewNoteText(hole, o); !note.empty()) {
            const bool left = part.length - hole.u < kScrewNoteRoom;
            const double nx = left ? x - 0.7 * r - 0.9 : x + 0.7 * r + 0.9;
            const std::size_t cut = note.find('\n');
            dxf.Text(kText, nx, y - 0.7 * r - 2.4, 1.8, note.substr(0, cut), left ? 2 : 0);
            dxf.Text(kText, nx, y - 0.7 * r - 4.8, 1.8, note.substr(cut + 1), left ? 2 : 0);
        }
        ordinate(x, hole.u);
    }
    if (!part.holes.empty()) {
        const double x = at.x + length + 6;
        const double v = D(part.holes.back().v);
        dxf.Line(kDimensions, at.x + length + 1.5, at.y + v, x + 1.5, at.y + v);
        dxf.Line(kDimensions, at.x + length + 1.5, at.y, x + 1.5, at.y);
        dxf.Line(kDimensions, x, at.y, x, at.y + v);
        dxf.Text(kDimensions, x - 1, at.y + v / 2, 2.5, LengthText(part.holes.back().v, o), 1, 0, 90);
    }
}

}  // namespace

DxfPlacement DxfPartOrigin(const SheetPlan& plan, Wall wall)
{
    // The parts one below the other, the bottom wall at the top.
    double y = 0;
    for (const Wall w : {Wall::Bottom, Wall::Top, Wall::Left, Wall::Right}) {
        if (w == wall)
            return {0, y};
        y -= D(plan.geometry.PartOf(w).height) + kGap;
    }
    return {0, y};
}

namespace {

void WriteHeader(DL_Dxf& dxf, DL_WriterA& dw)
{
    dxf.writeHeader(dw);
    dw.dxfString(9, "$INSUNITS");
    dw.dxfInt(70, 4);  // millimetres
    dw.dxfString(9, "$MEASUREMENT");
    dw.dxfInt(70, 1);  // metric
    dw.sectionEnd();
}

void WriteTables(DL_Dxf& dxf, DL_WriterA& dw)
{
    dw.sectionTables();
    dxf.writeVPort(dw);
    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dw.tableEnd();
    // Layer colours: white/black outlines, red centres, blue dimensions, green text.
    const std::pair<const char*, int> layers[] = {
        {"0", 7}, {kOutlines, 7}, {kCentres, 1}, {kDimensions, 5}, {kText, 3}};
    dw.tableLayers(static_cast<int>(std::size(layers)));
    for (const auto& [name, colour] : layers)
        dxf.writeLayer(dw, DL_LayerData(name, 0), DL_Attributes("", colour, 100, "CONTINUOUS", 1.0));
    dw.tableEnd();
    dw.tableStyle(1);
    dxf.writeStyle(dw, DL_StyleData("STANDARD", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    dxf.writeDimStyle(dw, 2.5, 0.625, 0.625, 0.625, 2.5);
    dxf.writeBlockRecord(dw);
    dw.tableEnd();
    dw.sectionEnd();
}

void WriteBlocks(DL_Dxf& dxf, DL_WriterA& dw)
{
    dw.sectionBlocks();
    for (const char* block : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf.writeBlock(dw, DL_BlockData(block, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, block);
    }
    dw.sectionEnd();
}

// The notes every sheet carries, then each part.
void WriteEntities(DL_Dxf& dxf, DL_WriterA& dw, const SheetPlan& plan)
{
    dw.sectionEntities();
    Drawing drawing(dxf, dw);
    const TemplateOptions& o = plan.options;
    drawing.Text(kText, 0, 35, 3.5, "Drilling templates - interdigital band-pass filter, Farrowick " + o.version);
    drawing.Text(kText, 0, 30, 2.5, DesignLine(plan) + ".");
    drawing.Text(kText, 0, 25, 2.5, SheetNotices(plan));
    if (const std::optional<std::string> lengths = RodLengthsLine(plan))
        drawing.Text(kText, 0, 40, 2.5, *lengths + ".");
    drawing.Text(kText, 0, 20, 2.5,
                 std::string("Drawing units mm; dimension texts in ") +
                     (o.units == Units::Inches ? "inches" : "mm") +
                     ", from each part's left edge seen from outside.");
    for (const Wall wall : {Wall::Bottom, Wall::Top, Wall::Left, Wall::Right})
        WritePart(drawing, plan, wall);
    dw.sectionEnd();
}

}  // namespace

std::string DxfFile(const SheetPlan& plan)
{
    // dxflib writes only to a named file: a memory file takes the text, so
    // nothing reaches the disk but through the one output writer.
    MemoryFile memory;
    DL_Dxf dxf;
    std::unique_ptr<DL_WriterA> dw(dxf.out(memory.Name().c_str(), DL_Codes::AC1015));
    if (!dw || dw->openFailed())
        throw TemplateError("the DXF could not be started");
    WriteHeader(dxf, *dw);
    WriteTables(dxf, *dw);
    WriteBlocks(dxf, *dw);
    WriteEntities(dxf, *dw, plan);
    dxf.writeObjects(*dw);
    dxf.writeObjectsEnd(*dw);
    dw->dxfEOF();
    dw->close();
    dw.reset();
    return memory.Contents();
}

}  // namespace farrowick::templates
