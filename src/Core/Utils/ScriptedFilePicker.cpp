/*
 * Replays prepared answers in the order they were scripted, one per pick. pickFile takes the
 * answer under the mutex on the calling thread, then delivers it through the callback on the
 * worker, except for Throw, which fails at once.
 */
#include "Core/Utils/ScriptedFilePicker.h"

#include "Core/Utils/DesktopFilePickers.h"

#include <stdexcept>

namespace Zove::Core {

void ScriptedFilePicker::Script(Answer answer) {
    std::lock_guard lock(_mutex);
    _script.push_back(std::move(answer));
}

std::vector<std::string> ScriptedFilePicker::LastMimeTypes() const {
    std::lock_guard lock(_mutex);
    return _lastMimeTypes;
}

void ScriptedFilePicker::pickFile(std::vector<std::string> mimeTypes,
                                  std::shared_ptr<FilePickerCallback> callback) {
    ++_picks;
    // Defaults to Cancel, which is what a pick gets when the script has run out.
    Answer answer;
    {
        std::lock_guard lock(_mutex);
        _lastMimeTypes = mimeTypes;
        if (!_script.empty()) {
            answer = std::move(_script.front());
            _script.pop_front();
        }
    }
    // Thrown in the caller like a chooser that cannot open: the pick is counted and its types
    // recorded, but _answered does not rise.
    if (answer.kind == Answer::Kind::Throw)
        throw std::runtime_error(answer.text);
    _worker.Run([this, answer = std::move(answer), callback]() mutable {
        if (callback) {
            switch (answer.kind) {
            case Answer::Kind::File:
                TypedPathFilePicker::Answer(answer.path, *callback);
                break;
            case Answer::Kind::Selected:
                callback->onFileSelected(answer.path, answer.name, std::move(answer.bytes));
                break;
            case Answer::Kind::Error:
                callback->onError(answer.text);
                break;
            default:
                callback->onFileSelectCanceled();
                break;
            }
        }
        // Raised after the callback returns, so a test that sees the new count knows the callback
        // has finished. A null callback counts too.
        ++_answered;
    });
}

} // namespace Zove::Core
