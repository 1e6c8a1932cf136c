#include "slatehall/contents/web/WebBoardLink.h"

#include <utility>

namespace {

WebBoardLink& Link()
{
    static WebBoardLink link;
    return link;
}

}  // namespace

void SetWebBoardLink(WebBoardLink link) { Link() = std::move(link); }

const WebBoardLink& GetWebBoardLink() { return Link(); }
