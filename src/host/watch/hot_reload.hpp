#pragma once
// Reloading the running level when its files change on disk (tossaro --watch): the level
// designer's loop. A component on an object that survives scene changes; a few times a second
// it looks at the content folder's scenes, templates, records, sprites, materials and animation
// clips, and once a change has settled (one quiet look after it) it:
//
//  - checks a changed sprite and, when it reads, drops it from every image cache (a broken one
//    keeps its last good picture);
//  - sets a changed record's changed fields on the run's shared instance
//    (ContentLibrary::rereadRecord);
//  - checks a changed scene file of another level, so that its error shows at once;
//  - builds the current level (the one last asked for: a level that failed to load, else the
//    one running) again from the files, with templates, materials and clips read
//    anew; when that build succeeds the level is loaded again at the next frame (the window, the
//    persistent objects such as the audio manager, the settings store, the language and the
//    level's build index stay), else the level keeps running as it was, on what it had read.
//
// Every problem is logged as an error and shown over the game in a panel at the top of the
// screen until the file that caused it reads again (a level that could not be loaded: until a
// level loads). A level that fails to load at all for any other reason shows there too.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/component.hpp"
#include "host/watch/file_watcher.hpp"

namespace host {

class Text;

class HotReload final : public Component {
public:
    static constexpr double kScanSeconds = 0.2; // real time between two looks at the files

    /// Puts a watcher of the engine's content folder into the run, on an object of its own that
    /// survives scene changes.
    static HotReload* install(Engine& engine);

    /// The problems shown, by what they are about ("level", "record/Common", "sprite/bush").
    const std::map<std::string, std::string>& problems() const { return problems_; }
    /// The text of the panel ("" when it is hidden).
    std::string overlayText() const;

    void onCreate() override;
    void update() override;

private:
    int wantedScene() const;
    void handle(const std::vector<std::string>& changed);
    void reloadLevel(const std::string& because);
    void setProblem(const std::string& about, const std::string& text);
    void clearProblem(const std::string& about);
    void showProblems();
    void buildOverlay();

    std::unique_ptr<FileWatcher> watcher_;
    double sinceScan_ = 0.0;
    std::vector<std::string> pending_; // changes seen, waiting for a quiet look
    int lastScene_ = -1;
    std::string lastEngineError_;
    std::map<std::string, std::string> problems_;
    Ref<GameObject> overlay_;
    Ref<Text> message_;
};

} // namespace host
