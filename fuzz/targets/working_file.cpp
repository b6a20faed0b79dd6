// The working-file reader: output/<project>/project.json, hand-edited or damaged.
// Holds: load_project accepts exactly the files holding a JSON object, and a refused file leaves
// the project as it was; everything the window and the steps read from a loaded project works on
// any value types; the project saves, and the saved file loads back to the same project and is
// exactly what the writer produces.

#include "config/settings.h"
#include "fuzz_support.h"
#include "modules/checks/validator.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ebook_generator.h"
#include "platform/text_utils.h"
#include "support/memory_credential_store.h"

namespace {

const QString kFolder = QStringLiteral("output/fuzzed");

struct World {
    MemoryCredentialStore store;
    Settings settings{store};
    AIEngine engine{settings};  // no key: no client, nothing leaves the process
    EbookGenerator generator{settings, engine};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_private_workdir();
    static World world;
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::put_file(kFolder + QStringLiteral("/project.json"), input);
    const std::optional<Json> parsed = json_io::parse(input, nullptr);
    const bool object = parsed && parsed->is_object();

    auto project = std::make_shared<EbookProject>(kFolder);
    const Json fresh = project->to_document();
    const bool loaded = project->load_project();
    FUZZ_CHECK(loaded == object, "accepted a file without a JSON object, or refused one with it");
    if (!loaded) {
        FUZZ_CHECK(project->to_document() == fresh, "a refused file changed the project");
        return 0;
    }
    for (const char* section :
         {"metadata", "table_of_contents", "chapters_content", "generation_status"}) {
        const auto it = parsed->find(section);
        if (it != parsed->end())
            FUZZ_CHECK(project->to_document()[section] == *it,
                       std::string("section ") + section + " differs from the file");
    }

    // What the window and the steps read, on whatever the file holds.
    EbookGenerator& generator = world.generator;
    generator.current_project = project;
    const QString book_text = generator.get_all_chapters_text();
    if (project->table_of_contents.is_array() && !project->table_of_contents.empty())
        FUZZ_CHECK(book_text.contains(QStringLiteral("\n\nBAB ")), "the book text has no chapter");
    (void)generator.get_project_summary();
    (void)project->cut_chapter_count();  // reads every chapter's notes, whatever their type
    if (project->table_of_contents.is_array()) {
        for (const Json& entry : project->table_of_contents) {
            if (const auto number = chapter_number_of(entry)) {
                (void)generator.get_chapter_content(*number);
                FUZZ_CHECK(text::chapter_number_from_label(
                               text::chapter_label(*number, QString())) == number,
                           "a chapter label does not read back to its number");
            }
        }
    }
    (void)Validator::validate_project_data(*project);
    FUZZ_CHECK(!project->project_name().isEmpty(), "empty project name");

    // Written back and read again: the same project, in the writer's exact form.
    FUZZ_CHECK(project->save_project(), "a loaded project could not be saved");
    const QByteArray written = fuzz::get_file(kFolder + QStringLiteral("/project.json"));
    FUZZ_CHECK(written == json_io::dump(project->to_document(), json_io::Form::WorkingFile),
               "the working file is not the writer's form of the project");
    EbookProject again(kFolder);
    FUZZ_CHECK(again.load_project(), "the saved working file does not load");
    FUZZ_CHECK(again.to_document() == project->to_document(),
               "the saved project reads back changed");
    generator.current_project.reset();
    return 0;
}
