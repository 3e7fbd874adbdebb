/*
 * Turns file changes under the content folder into checks and, where needed, one reload of the
 * wanted level. update() polls the watcher, gathers paths in pending_ and passes them to handle()
 * once a look finds nothing new. handle() sorts them by kind and joins the accepted ones into a
 * single reason, so a batch of saves costs one reloadLevel(). Failures are kept in problems_ under
 * a key naming their subject, and the panel's text is rebuilt from that map, so a problem must be
 * cleared with the key it was set with.
 */
#include "host/watch/hot_reload.hpp"

#include <algorithm>

#include "host/draw/image_cache.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"

namespace host {

namespace {

// What a changed path is: its folder and the asset name (no extension); "" for files the game
// does not read from there (an editor's swap and backup files, the scene list, sounds).
struct Change {
    std::string folder, name;
};

// Splits at the first slash, so subfolders stay part of the name: "sprite/ui/star.png" gives
// {"sprite", "ui/star"}. An empty result tells handle() to skip the path.
Change classify(const std::string& path) {
    size_t slash = path.find('/');
    if (slash == std::string::npos) return {};
    std::string folder = path.substr(0, slash), file = path.substr(slash + 1);
    auto strip = [&](const char* ext) -> std::string {
        std::string e = ext;
        // The <= also turns away a file that is nothing but the extension, such as ".json", so the
        // name below has at least one character and front() is valid.
        if (file.size() <= e.size() || file.compare(file.size() - e.size(), e.size(), e) != 0)
            return {};
        std::string name = file.substr(0, file.size() - e.size());
        // Hidden files are an editor's, not the game's.
        if (name.front() == '.' || name.find("/.") != std::string::npos) return {};
        return name;
    };
    std::string name;
    if (folder == "scene")
        name = strip(".scene");
    else if (folder == "template" || folder == "record" || folder == "material" || folder == "anim")
        name = strip(".json");
    else if (folder == "sprite")
        name = !strip(".svg").empty() ? strip(".svg") : strip(".png");
    if (name.empty()) return {};
    return {folder, name};
}

} // namespace

// The object has to outlive scene loads, because the reload this component asks for would
// otherwise take the component, its pending changes and its problem list with it.
HotReload* HotReload::install(Engine& engine) {
    GameObject* o = engine.createObject("Content Watcher");
    engine.dontDestroyOnLoad(o);
    return o->addComponent<HotReload>();
}

void HotReload::onCreate() {
    watcher_ = std::make_unique<FileWatcher>(
        engine().content().dir(),
        std::vector<std::string>{"scene", "template", "record", "sprite", "material", "anim"});
    // The result is dropped, so whatever this first look returns is not treated as a change.
    watcher_->scan();
    log::info("Watching " + engine().content().dir() + " for changed files (" +
              (watcher_->notified() ? "notified by the system" : "comparing file stamps") + ")");
    buildOverlay();
}

void HotReload::buildOverlay() {
    GameObject* root = engine().createObject("Content Error");
    engine().dontDestroyOnLoad(root);
    Canvas* canvas = root->addComponent<Canvas>();
    canvas->sortingOrder = 1 << 20; // over every canvas of the game
    GameObject* panel = engine().createObject("Panel");
    panel->setParent(root);
    RectWidget* panelRect = panel->addComponent<RectWidget>();
    panelRect->anchorMin = {0.0f, 1.0f};
    panelRect->anchorMax = {1.0f, 1.0f};
    panelRect->pivot = {0.5f, 1.0f};
    panelRect->size = {-40.0f, 620.0f};
    panelRect->anchoredPosition = {0.0f, -20.0f};
    Image* backdrop = panel->addComponent<Image>();
    backdrop->color = Color{0.45f, 0.05f, 0.05f, 0.88f};
    backdrop->raycastTarget = false; // the game under it stays playable
    GameObject* text = engine().createObject("Message");
    text->setParent(panel);
    RectWidget* textRect = text->addComponent<RectWidget>();
    textRect->anchorMin = {0.0f, 0.0f};
    textRect->anchorMax = {1.0f, 1.0f};
    textRect->size = {-48.0f, -40.0f};
    Text* t = text->addComponent<Text>();
    t->fontSize = 34.0f;
    t->color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    t->alignment = "left";
    // Kept as handles, so showProblems() can test that the objects still exist before touching
    // them.
    message_ = Ref<Text>(t);
    overlay_ = Ref<GameObject>(root);
    root->setActive(false);
}

void HotReload::update() {
    // A level that failed to load, whoever asked for it, shows until a level loads.
    const std::string& engineError = engine().lastLoadError();
    int scene = engine().activeSceneIndex();
    // Compared with the text seen last, so an error that stays the same is handled once and not on
    // every frame.
    if (engineError != lastEngineError_) {
        if (!engineError.empty()) {
            int failed = engine().lastFailedScene();
            // An earlier check may have left an entry for this scene; it goes, so that the panel
            // does not report one level twice.
            if (failed >= 0 && failed < engine().sceneCount())
                clearProblem("scene/" +
                             engine().content().scenes()[static_cast<size_t>(failed)].name);
            setProblem("level", engineError);
        } else
            clearProblem("level");
        lastEngineError_ = engineError;
    }
    if (scene != lastScene_) {
        // The "level" entry may come from reloadLevel() instead of the engine's error, and then
        // the block above does not clear it when another level starts. The first pass, from -1,
        // has nothing to clear.
        if (lastScene_ >= 0 && engineError.empty()) clearProblem("level");
        lastScene_ = scene;
    }

    sinceScan_ += engine().clock().unscaledDeltaTime();
    // The tiny tolerance lets a sum that rounding leaves just under 0.2 count as a full interval.
    if (sinceScan_ + 1e-9 < kScanSeconds) return;
    sinceScan_ = 0.0;
    std::vector<std::string> changed = watcher_->scan();
    if (!changed.empty()) {
        // Saving is often several writes (or a write and a rename): wait until it has settled.
        pending_.insert(pending_.end(), changed.begin(), changed.end());
        return;
    }
    // Getting here means this look was quiet. A file seen changed at one look is therefore handled
    // at the next one, about 0.2 s later, unless something changes again and postpones the whole
    // batch.
    if (pending_.empty()) return;
    // unique() only removes neighbours that are equal, so the sort must come first; a file seen in
    // three looks is then handled once.
    std::sort(pending_.begin(), pending_.end());
    pending_.erase(std::unique(pending_.begin(), pending_.end()), pending_.end());
    std::vector<std::string> settled = std::move(pending_);
    // A moved-from vector has unspecified contents, so it is emptied before new changes are added.
    pending_.clear();
    handle(settled);
}

int HotReload::wantedScene() const {
    // A level the player (or the command line) asked for that did not load is the one wanted.
    Engine& e = engine();
    return e.lastFailedScene() >= 0 ? e.lastFailedScene() : e.activeSceneIndex();
}

// Only paths that reach the end of the loop join the reason for a reload; each continue keeps its
// file out. Templates, materials and clips need no step of their own, as reloadLevel() forgets
// what was read.
void HotReload::handle(const std::vector<std::string>& changed) {
    Engine& e = engine();
    const std::string dir = e.content().dir();
    std::string because;
    std::vector<int> otherScenes;
    for (const std::string& path : changed) {
        Change c = classify(path);
        if (c.folder.empty()) continue;
        std::string about = c.folder + "/" + c.name;
        if (c.folder == "scene") {
            // Another level's file is only checked, so that its error shows at once.
            int index = e.content().sceneIndex(c.name);
            if (index < 0) continue; // not in the scene list
            if (index != wantedScene()) {
                otherScenes.push_back(index);
                continue;
            }
        } else if (c.folder == "sprite") {
            std::string problem = ImageCache::spriteProblem(dir + "/sprite", c.name);
            if (!problem.empty()) {
                setProblem(about, "Sprite \"" + c.name + "\" " + problem +
                                      "; it keeps its last good picture");
                continue;
            }
            clearProblem(about);
            // Reached only when the new picture has passed its check, so a broken file does not
            // push out the good one.
            ImageCache::forgetEverywhere(c.name);
        } else if (c.folder == "record") {
            std::string problem = engine().content().rereadRecord(c.name);
            if (!problem.empty()) {
                setProblem(about, problem + "; the record keeps its values");
                continue;
            }
            clearProblem(about);
        }
        // Two files give "content/record/Common.json, content/sprite/bush.png".
        because += (because.empty() ? "content/" : ", content/") + path;
    }
    if (!because.empty()) reloadLevel(because);
    for (int index : otherScenes) {
        const SceneEntry& entry = e.content().scenes()[static_cast<size_t>(index)];
        if (std::string problem = e.validateScene(index); !problem.empty())
            setProblem("scene/" + entry.name, entry.storedPath + " will not load: " + problem);
        else
            clearProblem("scene/" + entry.name);
    }
    showProblems();
}

void HotReload::reloadLevel(const std::string& because) {
    Engine& e = engine();
    int index = wantedScene();
    if (index < 0 || index >= e.sceneCount()) return;
    const std::string& stored = e.content().scenes()[static_cast<size_t>(index)].storedPath;
    // The old contents must be forgotten before validateScene(), or the check would run on what
    // was read earlier. They are held in `before` until the result is known.
    ContentLibrary::ReadFiles before = e.content().forgetReadFiles();
    std::string problem = e.validateScene(index);
    if (!problem.empty()) {
        // The running level goes on with the templates and clips it was built from.
        e.content().restoreReadFiles(std::move(before));
        // When the index is not the active one, the wanted level is one that failed to load, so
        // there is no running version to mention.
        setProblem("level", index == e.activeSceneIndex()
                                ? stored +
                                      " was not reloaded (the last good version keeps "
                                      "running): " +
                                      problem
                                : stored + " was not started: " + problem);
        return;
    }
    clearProblem("level");
    log::info("Reloading " + stored + " after a change to " + because);
    e.loadScene(index);
}

// The same text under the same key returns early, so saving a file again with the same mistake
// does not repeat the log line.
void HotReload::setProblem(const std::string& about, const std::string& text) {
    auto it = problems_.find(about);
    if (it != problems_.end() && it->second == text) return;
    // The engine has logged its own load errors already.
    if (text != engine().lastLoadError()) log::error(text);
    problems_[about] = text;
    showProblems();
}

void HotReload::clearProblem(const std::string& about) {
    // erase() returns how many entries went, 0 or 1 for a map, so the panel is refreshed only when
    // something was removed.
    if (problems_.erase(about)) showProblems();
}

std::string HotReload::overlayText() const {
    std::string text;
    // The map's key order decides the order on screen: "level" comes before "record/...", then
    // "scene/..." and "sprite/...".
    for (const auto& [about, problem] : problems_)
        text += (text.empty() ? "" : "\n\n") + problem;
    return text;
}

void HotReload::showProblems() {
    if (Text* t = message_.get()) t->text = overlayText();
    if (GameObject* o = overlay_.get()) o->setActive(!problems_.empty());
}

} // namespace host
