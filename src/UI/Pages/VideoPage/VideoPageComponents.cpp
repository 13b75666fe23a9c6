/*
 * Registers the video row and the video page with the template system, then the two calls a
 * template can bind. Templates refer to fields and methods by these strings, so renaming one here
 * means renaming it in the templates as well.
 */
#include "UI/Pages/VideoPage/VideoPageComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/VerticalScrollLoader.h"
#include "UI/Components/VideoCtrl.h"
#include "UI/Pages/VideoPage/VideoPageCtrl.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

void VideoPageComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // The page is registered after its row type, so finding it means both are there and a second
    // call changes nothing.
    if (r.Find("VideoPageCtrl"))
        return;
    Runtime::ComponentFields<VideoUIItem>()
        .Field("timeText", &VideoUIItem::timeText)
        .Field("videoImage", &VideoUIItem::videoImage)
        .Field("data", &VideoUIItem::data)
        .Field("button", &VideoUIItem::button)
        .RegisterIn(r, "VideoUIItem");
    Runtime::ComponentFields<VideoPageCtrl>()
        .Field("backBtn", &VideoPageCtrl::backBtn)
        .Field("scrollLoader", &VideoPageCtrl::scrollLoader)
        .Field("videoUIItemTemplate", &VideoPageCtrl::videoUIItemTemplate)
        .Field("content", &VideoPageCtrl::content)
        .Field("noTip", &VideoPageCtrl::noTip)
        .Field("changeTypeButtons", &VideoPageCtrl::changeTypeButtons)
        .Field("videoCtrl", &VideoPageCtrl::videoCtrl)
        .Field("videoPanel", &VideoPageCtrl::videoPanel)
        .Field("downloadBtn", &VideoPageCtrl::downloadBtn)
        .RegisterIn(r, "VideoPageCtrl");
    // The tabs name theirs: {"call": "VideoPageCtrl.ChangeType", "arg": 1}.
    r.RegisterMethod("VideoPageCtrl.ChangeType", [](Runtime::Object& target, const nlohmann::json& arg) {
        auto* page = target.GetComponent<VideoPageCtrl>();
        // A missing page or an argument such as "1" or 1.0 is ignored; the page itself then drops
        // integers other than 0 and 1.
        if (page && arg.is_number_integer())
            page->ChangeType(arg.get<int>());
    });
    r.RegisterMethod("VideoPageCtrl.CloseVideo", [](Runtime::Object& target, const nlohmann::json&) {
        if (auto* page = target.GetComponent<VideoPageCtrl>())
            page->CloseVideo();
    });
}

} // namespace Zove::UI::Pages
