// The layers of src/ stand in one declared order, bottom to top (src/layers.txt). A layer is a top-level
// folder of src/, and apart from it that folder's ui/ (a view above its logic); every folder below counts
// as the layer it sits in. A layer may include only itself and the layers below it, and a library may
// link only libraries of its own layer or of the layers below, with no cycle. This program reads every
// include under src/, quoted or in angle brackets, that resolves to a file there, and the link list the
// build writes at configure time, and names each include and link that goes up.
//
//   layer_check --src DIR --order FILE [--links FILE]   check; exit 1 on any fault
//   layer_check --src DIR --graph                       print the layer -> layer include counts
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Include {
    std::string file;  // relative to src/
    int line = 0;
    std::string path;  // as written
    std::string fromFolder;
    std::string toFolder;
};

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::string folderOf(const std::string& relPath) {
    const auto slash = relPath.rfind('/');
    return slash == std::string::npos ? std::string() : relPath.substr(0, slash);
}

// The layer a folder (relative to src/) belongs to: its top-level folder, or that folder's ui/.
std::string layerOf(const std::string& folder) {
    const auto slash = folder.find('/');
    if (slash == std::string::npos) return folder;
    const std::string top = folder.substr(0, slash);
    const std::string rest = folder.substr(slash + 1);
    if (rest == "ui" || rest.rfind("ui/", 0) == 0) return top + "/ui";
    return top;
}

// A layer's name as layers.txt may give it: a top-level folder, or one with /ui.
bool isLayerName(const std::string& name) {
    return !name.empty() && layerOf(name) == name;
}

bool isSource(const fs::path& p) {
    const auto ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c";
}

// The path of an include line, quoted or in angle brackets, and whether it was quoted.
std::optional<std::pair<std::string, bool>> includeOf(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return std::nullopt;
    const bool quoted = line[at] == '"';
    const size_t end = line.find(quoted ? '"' : '>', at + 1);
    if (end == std::string::npos || end == at + 1) return std::nullopt;
    return std::make_pair(line.substr(at + 1, end - at - 1), quoted);
}

// Every include, quoted or in angle brackets, that resolves to a file under src/, its path taken as the
// compiler takes it (beside the including file first, then from src/) and read with its dots resolved.
// Includes of generated files (moc output, resources) and of other libraries resolve nowhere and are
// left alone.
std::vector<Include> readIncludes(const fs::path& src) {
    const fs::path root = fs::weakly_canonical(src);
    std::vector<Include> out;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string rel = fs::relative(file, src).generic_string();
        std::ifstream in(file);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            const auto include = includeOf(text);
            if (!include) continue;
            const auto& [path, quoted] = *include;
            std::optional<fs::path> found;
            if (quoted && fs::is_regular_file(file.parent_path() / path)) {
                found = fs::weakly_canonical(file.parent_path() / path);
            } else if (fs::is_regular_file(src / path)) {
                found = fs::weakly_canonical(src / path);
            }
            if (!found) continue;
            const std::string target = found->lexically_relative(root).generic_string();
            if (target.empty() || target.rfind("..", 0) == 0) continue;  // outside src/
            out.push_back({rel, number, path, layerOf(folderOf(rel)), layerOf(folderOf(target))});
        }
    }
    return out;
}

std::optional<std::vector<std::string>> readOrder(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::vector<std::string> order;
    std::string text;
    while (std::getline(in, text)) {
        const auto hash = text.find('#');
        if (hash != std::string::npos) text.erase(hash);
        text = trim(text);
        if (!text.empty()) order.push_back(text);
    }
    return order;
}

struct Target {
    std::string name;
    std::string folder;
    std::vector<std::string> links;
};

// One line a library: name, folder (relative to src/), then the libraries it links, separated by tabs.
std::vector<Target> readLinks(const fs::path& file) {
    std::vector<Target> out;
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        Target t;
        std::string field;
        if (!std::getline(fields, t.name, '\t') || !std::getline(fields, t.folder, '\t')) continue;
        while (std::getline(fields, field, '\t')) {
            if (!field.empty()) t.links.push_back(field);
        }
        out.push_back(t);
    }
    return out;
}

// The cycles among the libraries, each once, as a path that returns to its start.
std::vector<std::vector<std::string>> cycles(const std::vector<Target>& targets) {
    std::map<std::string, std::vector<std::string>> edges;
    for (const auto& t : targets) {
        for (const auto& l : t.links) edges[t.name].push_back(l);
    }
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::vector<std::vector<std::string>> found;
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        state[node] = 1;
        path.push_back(node);
        for (const auto& next : edges[node]) {
            if (state[next] == 1) {
                auto start = std::find(path.begin(), path.end(), next);
                std::vector<std::string> loop(start, path.end());
                loop.push_back(next);
                found.push_back(loop);
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[node] = 2;
    };
    for (const auto& t : targets) {
        if (state[t.name] == 0) visit(t.name);
    }
    return found;
}

int printGraph(const std::vector<Include>& includes) {
    std::map<std::pair<std::string, std::string>, int> counts;
    for (const auto& inc : includes) {
        if (inc.fromFolder != inc.toFolder) ++counts[{inc.fromFolder, inc.toFolder}];
    }
    for (const auto& [edge, count] : counts) {
        std::cout << edge.first << " -> " << edge.second << " " << count << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path src, orderFile, linksFile;
    bool graph = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--graph") {
            graph = true;
        } else if ((arg == "--src" || arg == "--order" || arg == "--links") && i + 1 < argc) {
            (arg == "--src" ? src : arg == "--order" ? orderFile : linksFile) = argv[++i];
        } else {
            std::cerr << "usage: layer_check --src DIR (--graph | --order FILE [--links FILE])\n";
            return 2;
        }
    }
    if (src.empty() || !fs::is_directory(src)) {
        std::cerr << "layer_check: no source folder given\n";
        return 2;
    }
    const auto includes = readIncludes(src);
    if (graph) return printGraph(includes);

    const auto order = readOrder(orderFile);
    if (!order) {
        std::cerr << "layer_check: cannot read " << orderFile << "\n";
        return 2;
    }
    std::map<std::string, int> rank;
    int faults = 0;
    for (size_t i = 0; i < order->size(); ++i) {
        if (!isLayerName((*order)[i])) {
            std::cout << orderFile.string() << ": " << (*order)[i]
                      << " is not a layer (a top-level folder of src/, or its ui/)\n";
            ++faults;
        }
        if (!rank.emplace((*order)[i], int(i)).second) {
            std::cout << orderFile.string() << ": " << (*order)[i] << " is listed twice\n";
            ++faults;
        }
    }
    // Every layer that holds sources has its place, so a new folder cannot slip past the order.
    std::set<std::string> layers;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (entry.is_regular_file() && isSource(entry.path())) {
            layers.insert(layerOf(folderOf(fs::relative(entry.path(), src).generic_string())));
        }
    }
    for (const auto& layer : layers) {
        if (!rank.count(layer)) {
            std::cout << orderFile.string() << ": folder " << layer << " has no place in the order\n";
            ++faults;
        }
    }
    for (const auto& inc : includes) {
        const auto from = rank.find(inc.fromFolder), to = rank.find(inc.toFolder);
        if (from == rank.end() || to == rank.end()) continue;
        if (to->second > from->second) {
            std::cout << "src/" << inc.file << ":" << inc.line << ": includes \"" << inc.path << "\", but "
                      << inc.toFolder << " stands above " << inc.fromFolder << "\n";
            ++faults;
        }
    }

    if (!linksFile.empty()) {
        const auto targets = readLinks(linksFile);
        if (targets.empty()) {
            std::cout << linksFile.string() << ": no libraries listed\n";
            ++faults;
        }
        std::map<std::string, std::string> folderOfTarget;
        for (const auto& t : targets) folderOfTarget[t.name] = layerOf(t.folder);
        for (const auto& t : targets) {
            const auto from = rank.find(layerOf(t.folder));
            if (from == rank.end()) {
                std::cout << t.name << ": its folder " << t.folder << " has no place in the order\n";
                ++faults;
                continue;
            }
            for (const auto& l : t.links) {
                const auto folder = folderOfTarget.find(l);
                if (folder == folderOfTarget.end()) continue;
                const auto to = rank.find(folder->second);
                if (to != rank.end() && to->second > from->second) {
                    std::cout << t.name << " (" << t.folder << ") links " << l << ", but " << folder->second
                              << " stands above " << layerOf(t.folder) << "\n";
                    ++faults;
                }
            }
        }
        for (const auto& loop : cycles(targets)) {
            std::cout << "libraries link in a cycle:";
            for (const auto& name : loop) std::cout << " " << name;
            std::cout << "\n";
            ++faults;
        }
    }

    if (faults) {
        std::cout << faults << " fault(s) against the order in " << orderFile.string() << "\n";
        return 1;
    }
    std::cout << includes.size() << " includes and the library links follow the order\n";
    return 0;
}
