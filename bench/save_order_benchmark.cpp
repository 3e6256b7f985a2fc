// What the order of a save in place costs: a project shaped like a real one, read from its folder,
// changed as a user would and saved in place, with each file linked only after what it names and
// the roots last, beside the same save whose threads link in any order; then the same ordered save
// with every file and the folder flushed to the disk before the roots, beside it without. Wall and
// CPU time of the save alone, medians, the sides run in turn.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/RealProject.h"
#include "testing/UserProject.h"

namespace {

using namespace Bench;

struct Variant {
    bool ordered = true;
    bool sync = false;
};

// One save in place of the changed project; the copy of the stored folder, the load and the
// changes are not timed.
class InPlaceSave {
public:
    explicit InPlaceSave(int objects) : sources_("order-sources"), stored_("order-stored"), work_("order-work")
    {
        std::unique_ptr<ProjectSimulation> project = makeRealProject(objects);
        id_ = project->getId();
        check(saveProject(*project, stored_.text(), eFilePerObject) == 0, "first save");
    }
    void prepare()
    {
        MorvaneTesting::copyFolder(stored_.text(), work_.text());
        int code = 0;
        MessageLog log;
        project_ = MorvaneTesting::loadProject(work_.text(), id_, code, log);
        check(code == 0, "load");
        MorvaneTesting::changeAsAUser(*project_, sources_.text());
    }
    void save(const Variant& variant)
    {
        Ka::Ldm::JsonProjectWriter writer(work_.text(), eFilePerObject, 0);
        writer.setLinkAfterNamed(variant.ordered);
        writer.setSyncBeforeRoots(variant.sync);
        MessageLog log;
        check(writer.save(*project_, &log) == 0, "save in place");
    }

private:
    Scratch sources_;
    Scratch stored_;
    Scratch work_;
    LumarekUniqueId id_;
    std::unique_ptr<ProjectSimulation> project_;
};

void compare(InPlaceSave& save, int n, int repeats, const char* work, const Variant& ours, const Variant& reference,
             const char* referenceName)
{
    const auto side = [&save](const Variant& variant) {
        return Timed{[&save] { save.prepare(); }, [&save, variant] { save.save(variant); }};
    };
    const Medians medians = sideBySide(repeats, side(ours), side(reference));
    printRow(work, n, medians.ours, medians.reference, referenceName);
}

} // namespace

int main(int argc, char** argv)
{
    printHeader();
    for (const int n : sizesFromArgs(argc, argv, {10000, 100000})) {
        InPlaceSave save(n);
        const int repeats = repeatsFor(n);
        compare(save, n, repeats, "save in place, linked after what it names", Variant{true, false},
                Variant{false, false}, "the same save linked in any order");
        compare(save, n, repeats, "save in place, synced before the roots", Variant{true, true}, Variant{true, false},
                "the same ordered save without syncing");
    }
    return 0;
}
