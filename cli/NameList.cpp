#include "cli/NameList.h"

#include <optional>
#include <string_view>

#include "cli/CommandLine.h"
#include "engine/files/FileSystem.h"
#include "res/Texts.h"

namespace morvantel::cli {

NameList ReadNameList(const std::string& path, MessageSink& messages) {
    NameList list;
    const bool standardInput = path == kStandardStream;
    const std::string shownName = standardInput ? std::string(texts::kStandardInput.Get()) : path;
    File in = standardInput ? File::StandardInput() : File::OpenForReading(path);
    const std::optional<FileStatus> status = in.IsOpen() ? in.Status() : std::nullopt;
    if (!status || status->kind == FileKind::Directory) {
        messages.ShowOpenError(shownName + std::string(texts::kCannotOpenSuffix.Get()),
                               status ? OpenFailure::Folder : in.WhyNotOpen());
        return list;
    }
    std::string name;
    std::size_t number = 0;
    const auto take = [&] {
        ++number;
        if (name.empty()) {
            // As GNU du and wc: the name is told with its place in the list, the others go on.
            messages.ShowError(
                texts::Format(texts::kEmptyNameInList.Get(), {path, std::to_string(number)}));
            ++list.emptyNames;
        } else {
            list.names.push_back(std::move(name));
        }
        name.clear();
    };
    char buffer[1 << 16];
    for (;;) {
        const ReadResult result = in.Read(buffer, sizeof buffer);
        if (result.failed) {
            messages.ShowError(shownName + std::string(texts::kCannotReadSuffix.Get()));
            return list;
        }
        if (result.count == 0) {
            break;
        }
        for (std::string_view chunk(buffer, result.count);;) {
            const std::size_t end = chunk.find('\0');
            name.append(chunk.substr(0, end));
            if (end == std::string_view::npos) {
                break;
            }
            take();
            chunk.remove_prefix(end + 1);
        }
    }
    if (!name.empty()) {
        take();
    }
    list.ok = true;
    return list;
}

}  // namespace morvantel::cli
