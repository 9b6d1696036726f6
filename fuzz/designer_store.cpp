// SPDX-License-Identifier: GPL-3.0-or-later
// DesignerStore on an arbitrary designer.ini, as an editor, another copy or a
// damaged disk may leave it.
//
// - Load never fails hard: the file reads (every field it keeps within its
//   range, each dropped entry named with its reason) or is unreadable.
// - An unreadable file is never overwritten: Save refuses, the bytes stay.
// - A readable one saves, and reads back whole: nothing dropped, the same
//   state to the last bit.

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "designer/DesignerStore.h"
#include "response/UnloadedQ.h"

namespace {

using farrowick::designer::DesignerState;
using farrowick::designer::DesignerStore;
using farrowick::designer::LoadedState;
using farrowick::fuzz::Fail;

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

bool SameState(const DesignerState& a, const DesignerState& b)
{
    const auto& x = a.inputs;
    const auto& y = b.inputs;
    return SameBits(x.centreFrequency, y.centreFrequency) && SameBits(x.bandwidth, y.bandwidth) &&
           SameBits(x.boxDepth, y.boxDepth) && SameBits(x.rodDiameter, y.rodDiameter) && x.poles == y.poles &&
           x.response == y.response && SameBits(x.rippleDb, y.rippleDb) && a.useCorrected == b.useCorrected &&
           a.metal == b.metal && a.confirmed == b.confirmed && a.output == b.output &&
           a.recentDesigns == b.recentDesigns && a.windowGeometry == b.windowGeometry;
}

void CheckFields(const DesignerState& s, const LoadedState& loaded)
{
    const auto& in = s.inputs;
    for (const long double v : {in.centreFrequency, in.bandwidth, in.boxDepth, in.rodDiameter})
        if (!std::isfinite(v))
            Fail("kept a number that is not finite");
    if (in.poles < farrowick::poles::kMinPoles || in.poles > farrowick::poles::kMaxPoles)
        Fail("kept %d poles", in.poles);
    if (!(in.rippleDb >= farrowick::poles::kMinRippleDb && in.rippleDb <= farrowick::poles::kMaxRippleDb))
        Fail("kept a ripple out of range");
    bool named = false;
    for (const farrowick::response::Conductor& metal : farrowick::response::NamedConductors())
        named = named || s.metal == QString::fromStdString(metal.name);
    if (!named)
        Fail("kept the metal %s", qPrintable(s.metal));
    if (s.confirmed && s.confirmed->dimensions.rodLengths.size() != static_cast<std::size_t>(in.poles))
        Fail("kept a confirmed set of %zu rods for %d poles", s.confirmed->dimensions.rodLengths.size(), in.poles);
    if (s.recentDesigns.size() > farrowick::designer::kRecentDesigns || s.recentDesigns.contains(QString()))
        Fail("kept %lld recent designs or an empty one", static_cast<long long>(s.recentDesigns.size()));
    for (const QString& entry : loaded.dropped)
        if (!entry.contains(QLatin1Char('=')) || !entry.endsWith(QLatin1Char(')')))
            Fail("a dropped entry without its reason: %s", qPrintable(entry));
}

struct Removed {
    std::string path;
    ~Removed() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A new name each time: QSettings keeps what it parsed of a file by its
    // name and reads it again only when its size or time changed, which
    // within a millisecond they may not.
    static unsigned long long runs = 0;
    const std::string path =
        (farrowick::fuzz::TempDirectory::Path() / ("designer-" + std::to_string(++runs) + ".ini")).string();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    farrowick::fuzz::WriteWholeFile(path, bytes);
    const Removed removed{path};
    const DesignerStore store(QString::fromStdString(path));
    const LoadedState loaded = store.Load();
    if (loaded.file == LoadedState::File::Absent)
        Fail("a file that is there reads as absent");
    if (loaded.file == LoadedState::File::Unreadable) {
        if (loaded.problem.isEmpty())
            Fail("unreadable without a reason");
        if (store.Save(DesignerState{}))
            Fail("saved over a file it could not read");
        if (farrowick::fuzz::ReadWholeFile(path) != bytes)
            Fail("an unreadable file changed");
        return 0;
    }
    CheckFields(loaded.state, loaded);
    if (!store.Save(loaded.state))
        Fail("could not save over a file it read");
    const LoadedState again = store.Load();
    if (again.file != LoadedState::File::Read || !again.dropped.isEmpty())
        Fail("its own file does not read whole: %s", qPrintable(again.dropped.join(QLatin1String("; "))));
    if (!SameState(again.state, loaded.state))
        Fail("its own file reads back to another state");
    return 0;
}
