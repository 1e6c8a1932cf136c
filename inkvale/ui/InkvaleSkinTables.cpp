#include "inkvale/ui/InkvaleSkinTables.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

#include "platform/SpecialFolders.h"
#include "uikit/Language.h"

namespace {

constexpr SkinImageEntry kImages[] = {
    {1, kSkinNoColour, 0, L"/skins/background/login_bg_kr.png"},
    {1, kSkinNoColour, 1, L"/skins/background/login_bg_en.png"},
    {1, kSkinNoColour, 2, L"/skins/background/room_bg.png"},
    {1, kSkinNoColour, 3, L"/skins/background/client_main_bg.png"},
    {1, kSkinNoColour, 4, L"/skins/icon/main_icon.png"},
    {1, kSkinNoColour, 5, L"/skins/background/common_box_bg.png"},
    {1, kSkinNoColour, 6, L"/skins/background/common_popup_bg.png"},
    {1, kSkinNoColour, 7, L"/skins/background/client_config_bg.png"},
    {1, kSkinNoColour, 8, L"/skins/background/present_bg.png"},
    {1, kSkinNoColour, 9, L"/skins/background/content_bg.png"},
    {1, kSkinNoColour, 10, L"/skins/background/quick_start_bg.png"},
    {1, kSkinNoColour, 11, L"/skins/background/wait_room_bg.png"},
    {1, kSkinNoColour, 12, L"/skins/background/conf_room.png"},
    {1, kSkinNoColour, 13, L"/skins/background/video_187x139.png"},
    {1, kSkinNoColour, 14, L"/skins/background/video_81x59.png"},
    {1, kSkinNoColour, 15, L"/skins/background/video_331x275.png"},
    {1, kSkinNoColour, 16, L"/skins/background/video_320x240.png"},
    {1, kSkinNoColour, 17, L"/skins/background/video_285x215.png"},
    {1, kSkinNoColour, 18, L"/skins/background/video_250x188.png"},
    {1, kSkinNoColour, 19, L"/skins/background/video_240x160.png"},
    {1, kSkinNoColour, 20, L"/skins/background/video_210x140.png"},
    {1, kSkinNoColour, 21, L"/skins/background/video_160x120.png"},
    {1, kSkinNoColour, 22, L"/skins/background/video_137x92.png"},
    {1, kSkinNoColour, 23, L"/skins/background/video_106x79.png"},
    {1, kSkinNoColour, 24, L"/skins/background/video_89x55.png"},
    {1, kSkinNoColour, 25, L"/skins/background/client_data_list.png"},
    {1, kSkinNoColour, 26, L"/skins/background/client_chat_bg.png"},
    {1, kSkinNoColour, 27, L"/skins/background/client_video_list.png"},
    {4, kSkinNoColour, 28, L"/skins/button/basic/basic_button.png"},
    {4, kSkinNoColour, 29, L"/skins/button/basic/basic_button_small.png"},
    {4, kSkinNoColour, 30, L"/skins/button/basic/basic_button_smaller.png"},
    {4, kSkinNoColour, 31, L"/skins/button/basic/basic_button_large.png"},
    {4, kSkinNoColour, 32, L"/skins/button/basic/basic_blue_button.png"},
    {4, kSkinNoColour, 33, L"/skins/button/basic/basic_blue2x_button.png"},
    {4, kSkinNoColour, 34, L"/skins/button/basic/basic_blue_button_large.png"},
    {4, kSkinNoColour, 35, L"/skins/button/basic/basic_msg_help.png"},
    {4, kSkinNoColour, 36, L"/skins/button/basic/basic_button_content.png"},
    {1, kSkinNoColour, 37, L"/skins/icon/symbol_information.png"},
    {1, kSkinNoColour, 38, L"/skins/icon/symbol_question.png"},
    {1, kSkinNoColour, 39, L"/skins/icon/symbol_stop.png"},
    {1, kSkinNoColour, 40, L"/skins/icon/symbol_warning.png"},
    {1, kSkinNoColour, 41, L"/skins/button/basic/basic_slider_bg.png"},
    {1, kSkinNoColour, 42, L"/skins/button/basic/basic_slider_bar.png"},
    {1, kSkinNoColour, 43, L"/skins/button/basic/basic_slider_vert_bg.png"},
    {1, kSkinNoColour, 44, L"/skins/button/basic/basic_slider_vert_bar.png"},
    {4, kSkinNoColour, 45, L"/skins/button/config/config_menu_general_off.png"},
    {4, kSkinNoColour, 46, L"/skins/button/config/config_menu_record_off.png"},
    {4, kSkinNoColour, 47, L"/skins/button/config/config_menu_pg_share_off.png"},
    {4, kSkinNoColour, 48, L"/skins/button/config/config_menu_advance_off.png"},
    {4, kSkinNoColour, 49, L"/skins/button/config/config_menu_general_on.png"},
    {4, kSkinNoColour, 50, L"/skins/button/config/config_menu_record_on.png"},
    {4, kSkinNoColour, 51, L"/skins/button/config/config_menu_pg_share_on.png"},
    {4, kSkinNoColour, 52, L"/skins/button/config/config_menu_advance_on.png"},
    {4, kSkinNoColour, 53, L"/skins/button/room/room_logout.png"},
    {4, kSkinNoColour, 54, L"/skins/button/room/room_refresh.png"},
    {4, kSkinNoColour, 55, L"/skins/button/room/room_group_icon.png"},
    {4, kSkinNoColour, 56, L"/skins/button/room/room_goto_group.png"},
    {4, kSkinNoColour, 57, L"/skins/button/room/room_sub_reg.png"},
    {4, kSkinNoColour, 58, L"/skins/button/room/room_enter.png"},
    {4, kSkinNoColour, 59, L"/skins/button/room/room_enter_secure.png"},
    {4, kSkinNoColour, 60, L"/skins/button/room/room_edit_sub.png"},
    {4, kSkinNoColour, 61, L"/skins/button/room/room_delete_sub.png"},
    {1, kSkinNoColour, 62, L"/skins/icon/quick_data_share.png"},
    {1, kSkinNoColour, 63, L"/skins/icon/quick_doc_share.png"},
    {1, kSkinNoColour, 64, L"/skins/icon/quick_web_share.png"},
    {1, kSkinNoColour, 65, L"/skins/icon/quick_record.png"},
    {4, kSkinNoColour, 66, L"/skins/button/client/client_menu.png"},
    {4, kSkinNoColour, 67, L"/skins/button/client/client_icon.png"},
    {4, kSkinNoColour, 68, L"/skins/button/client/client_max.png"},
    {4, kSkinNoColour, 69, L"/skins/button/client/client_close.png"},
    {4, kSkinNoColour, 70, L"/skins/button/client/client_mic_a.png"},
    {4, kSkinNoColour, 71, L"/skins/button/client/client_spk_a.png"},
    {4, kSkinNoColour, 72, L"/skins/button/client/client_rec.png"},
    {4, kSkinNoColour, 73, L"/skins/button/client/client_pause.png"},
    {4, kSkinNoColour, 74, L"/skins/button/client/client_stop.png"},
    {4, kSkinNoColour, 75, L"/skins/button/client/client_tab_content_on.png"},
    {4, kSkinNoColour, 76, L"/skins/button/client/client_tab_content_off.png"},
    {4, kSkinNoColour, 77, L"/skins/button/support/support_show_data_on.png"},
    {4, kSkinNoColour, 78, L"/skins/button/support/support_show_user_on.png"},
    {4, kSkinNoColour, 79, L"/skins/button/support/support_show_chat_on.png"},
    {4, kSkinNoColour, 80, L"/skins/button/support/support_show_share_on.png"},
    {4, kSkinNoColour, 81, L"/skins/button/support/support_show_vi_pop_on.png"},
    {4, kSkinNoColour, 82, L"/skins/button/support/support_show_data_off.png"},
    {4, kSkinNoColour, 83, L"/skins/button/support/support_show_user_off.png"},
    {4, kSkinNoColour, 84, L"/skins/button/support/support_show_chat_off.png"},
    {4, kSkinNoColour, 85, L"/skins/button/support/support_show_share_off.png"},
    {4, kSkinNoColour, 86, L"/skins/button/support/support_show_vi_pop_off.png"},
    {4, kSkinNoColour, 87, L"/skins/button/client/tool_video_full.png"},
    {4, kSkinNoColour, 88, L"/skins/button/client/client_min.png"},
    {4, kSkinNoColour, 89, L"/skins/button/client/client_mic_d.png"},
    {4, kSkinNoColour, 90, L"/skins/button/client/client_spk_d.png"},
    {4, kSkinNoColour, 91, L"/skins/button/tool/tool_data_up.png"},
    {4, kSkinNoColour, 92, L"/skins/button/tool/tool_data_down.png"},
    {4, kSkinNoColour, 93, L"/skins/button/tool/tool_data_del.png"},
    {4, kSkinNoColour, 94, L"/skins/button/tool/tool_pg_share.png"},
    {4, kSkinNoColour, 95, L"/skins/button/tool/tool_pg_share_off.png"},
    {4, kSkinNoColour, 96, L"/skins/button/tool/tool_right_set.png"},
    {4, kSkinNoColour, 97, L"/skins/button/tool/tool_right_get.png"},
    {4, kSkinNoColour, 98, L"/skins/button/tool/tool_right_req.png"},
    {4, kSkinNoColour, 99, L"/skins/button/tool/tool_right_res.png"},
    {4, kSkinNoColour, 100, L"/skins/button/tool/tool_share_view1.png"},
    {4, kSkinNoColour, 101, L"/skins/button/tool/tool_share_view2.png"},
    {4, kSkinNoColour, 102, L"/skins/button/tool/tool_share_review.png"},
    {4, kSkinNoColour, 103, L"/skins/button/tool/tool_color_black.png"},
    {4, kSkinNoColour, 104, L"/skins/button/tool/tool_color_red.png"},
    {4, kSkinNoColour, 105, L"/skins/button/tool/tool_color_blue.png"},
    {4, kSkinNoColour, 106, L"/skins/button/tool/tool_color_yellow.png"},
    {4, kSkinNoColour, 107, L"/skins/button/tool/tool_line_1.png"},
    {4, kSkinNoColour, 108, L"/skins/button/tool/tool_line_2.png"},
    {4, kSkinNoColour, 109, L"/skins/button/tool/tool_font.png"},
    {1, kSkinNoColour, 110, L"/skins/icon/symbol_division_line.png"},
    {1, kSkinNoColour, 111, L"/skins/icon/symbol_img_data.png"},
    {1, kSkinNoColour, 112, L"/skins/icon/symbol_img_user.png"},
    {1, kSkinNoColour, 113, L"/skins/icon/symbol_img_docs.png"},
    {1, kSkinNoColour, 114, L"/skins/icon/symbol_img_chat.png"},
    {4, kSkinNoColour, 115, L"/skins/button/tool/tool_conf_type_02.png"},
    {4, kSkinNoColour, 116, L"/skins/button/tool/tool_conf_type_04.png"},
    {4, kSkinNoColour, 117, L"/skins/button/tool/tool_conf_type_04.png"},
    {4, kSkinNoColour, 118, L"/skins/button/tool/tool_conf_type_07.png"},
    {4, kSkinNoColour, 119, L"/skins/button/tool/tool_conf_type_08.png"},
    {4, kSkinNoColour, 120, L"/skins/button/tool/tool_conf_type_13.png"},
    {4, kSkinNoColour, 121, L"/skins/button/tool/tool_conf_type_17.png"},
    {4, kSkinNoColour, 122, L"/skins/button/tool/tool_conf_type_19.png"},
    {4, kSkinNoColour, 123, L"/skins/button/tool/tool_conf_type_20.png"},
    {4, kSkinNoColour, 124, L"/skins/button/tool/tool_conf_type_49.png"},
    {4, kSkinNoColour, 125, L"/skins/button/present/present_exit.png"},
    {4, kSkinNoColour, 126, L"/skins/button/present/present_page_back.png"},
    {4, kSkinNoColour, 127, L"/skins/button/present/present_page_fore.png"},
    {4, kSkinNoColour, 128, L"/skins/button/tool/tool_drop_btn.png"},
    {4, kSkinNoColour, 129, L"/skins/button/tool/tool_new.png"},
    {4, kSkinNoColour, 130, L"/skins/button/tool/tool_save.png"},
    {4, kSkinNoColour, 131, L"/skins/button/tool/tool_save_pdf.png"},
    {4, kSkinNoColour, 132, L"/skins/button/tool/tool_print.png"},
    {4, kSkinNoColour, 133, L"/skins/button/tool/tool_print_dot.png"},
    {4, kSkinNoColour, 134, L"/skins/button/tool/tool_undo.png"},
    {4, kSkinNoColour, 135, L"/skins/button/tool/tool_redo.png"},
    {4, kSkinNoColour, 136, L"/skins/button/tool/tool_obj_move.png"},
    {4, kSkinNoColour, 137, L"/skins/button/tool/tool_present.png"},
    {4, kSkinNoColour, 138, L"/skins/button/tool/tool_ggb.png"},
    {4, kSkinNoColour, 139, L"/skins/button/tool/tool_text.png"},
    {4, kSkinNoColour, 140, L"/skins/button/tool/tool_color.png"},
    {4, kSkinNoColour, 141, L"/skins/button/tool/tool_line_size.png"},
    {4, kSkinNoColour, 142, L"/skins/button/tool/tool_file_local.png"},
    {4, kSkinNoColour, 143, L"/skins/button/tool/tool_file_server.png"},
    {4, kSkinNoColour, 144, L"/skins/button/tool/tool_cap_rect.png"},
    {4, kSkinNoColour, 145, L"/skins/button/tool/tool_cap_screen.png"},
    {4, kSkinNoColour, 146, L"/skins/button/tool/tool_pointer.png"},
    {4, kSkinNoColour, 147, L"/skins/button/tool/tool_pen.png"},
    {4, kSkinNoColour, 148, L"/skins/button/tool/tool_high_pen.png"},
    {4, kSkinNoColour, 149, L"/skins/button/tool/tool_marking.png"},
    {4, kSkinNoColour, 150, L"/skins/button/tool/tool_checking.png"},
    {4, kSkinNoColour, 151, L"/skins/button/tool/tool_line.png"},
    {4, kSkinNoColour, 152, L"/skins/button/tool/tool_dotline.png"},
    {4, kSkinNoColour, 153, L"/skins/button/tool/tool_rect.png"},
    {4, kSkinNoColour, 154, L"/skins/button/tool/tool_rect_fill.png"},
    {4, kSkinNoColour, 155, L"/skins/button/tool/tool_circle.png"},
    {4, kSkinNoColour, 156, L"/skins/button/tool/tool_circle_fill.png"},
    {4, kSkinNoColour, 157, L"/skins/button/tool/tool_eraser.png"},
    {4, kSkinNoColour, 158, L"/skins/button/tool/tool_eraser_part.png"},
    {4, kSkinNoColour, 159, L"/skins/button/tool/tool_eraser_object.png"},
    {4, kSkinNoColour, 160, L"/skins/button/tool/tool_eraser_all.png"},
    {4, kSkinNoColour, 161, L"/skins/button/tool/tool_web_back.png"},
    {4, kSkinNoColour, 162, L"/skins/button/tool/tool_web_front.png"},
    {4, kSkinNoColour, 163, L"/skins/button/tool/tool_web_stop.png"},
    {4, kSkinNoColour, 164, L"/skins/button/tool/tool_web_refresh.png"},
    {4, kSkinNoColour, 165, L"/skins/button/tool/tool_web_goto.png"},
    {4, kSkinNoColour, 166, L"/skins/button/tool/tool_web_popup_off.png"},
    {4, kSkinNoColour, 167, L"/skins/button/tool/tool_web_popup_on.png"},
    {4, kSkinNoColour, 168, L"/skins/button/tool/tool_web_share.png"},
    {1, kSkinNoColour, 169, L"/skins/button/basic/progress_skin.png"},
    {8, kSkinNoColour, 170, L"/skins/icon/user_state.png"},
    {4, kSkinNoColour, 171, L"/skins/button/support/support_corpus_show_on.png"},
    {4, kSkinNoColour, 172, L"/skins/button/support/support_corpus_show_off.png"},
    {4, kSkinNoColour, 173, L"/skins/button/ptz/cctop.png"},
    {4, kSkinNoColour, 174, L"/skins/button/ptz/ccbottom.png"},
    {4, kSkinNoColour, 175, L"/skins/button/ptz/ccleft.png"},
    {4, kSkinNoColour, 176, L"/skins/button/ptz/ccright.png"},
    {4, kSkinNoColour, 177, L"/skins/button/ptz/ccorigin.png"},
    {4, kSkinNoColour, 178, L"/skins/button/ptz/cczoomin.png"},
    {4, kSkinNoColour, 179, L"/skins/button/ptz/cczoomout.png"},
    {4, kSkinNoColour, 180, L"/skins/button/tool/tool_triangle.png"},
    {4, kSkinNoColour, 181, L"/skins/button/tool/tool_triangle_fill.png"},
    {4, kSkinNoColour, 182, L"/skins/button/tool/tool_r_triangle.png"},
    {4, kSkinNoColour, 183, L"/skins/button/tool/tool_r_triangle_fill.png"},
    {4, kSkinNoColour, 184, L"/skins/button/tool/tool_penta.png"},
    {4, kSkinNoColour, 185, L"/skins/button/tool/tool_penta_fill.png"},
    {4, kSkinNoColour, 186, L"/skins/button/tool/tool_hexa.png"},
    {4, kSkinNoColour, 187, L"/skins/button/tool/tool_hexa_fill.png"},
    {4, kSkinNoColour, 188, L"/skins/button/tool/tool_xy_graph.png"},
    {1, kSkinNoColour, 189, L"/skins/record/back_image_1.png"},
    {1, kSkinNoColour, 190, L"/skins/record/back_image_2.png"},
    {1, kSkinNoColour, 191, L"/skins/record/back_image_3.png"},
    {1, kSkinNoColour, 192, L"/skins/record/back_image_4.png"},
    {1, kSkinNoColour, 193, L"/skins/record/back_icon_1.png"},
    {1, kSkinNoColour, 194, L"/skins/record/back_icon_2.png"},
    {1, kSkinNoColour, 195, L"/skins/record/back_icon_3.png"},
    {1, kSkinNoColour, 196, L"/skins/record/back_icon_4.png"},
};

// Text colours of the dialogs, the toolbars' drop-down buttons, the title bar's tabs
// and the side panels.
constexpr COLORREF kCaption = RGB(47, 75, 125);
constexpr COLORREF kCaption2 = RGB(113, 143, 202);
constexpr COLORREF kDropText = RGB(244, 244, 244);
constexpr COLORREF kDropText2 = RGB(204, 223, 253);
constexpr COLORREF kTabText2 = RGB(24, 77, 175);
constexpr COLORREF kPanelText = RGB(43, 74, 129);

// id, x, y, cx, cy, anchors (left, top, right, bottom), offsets, skin slot, text colours
constexpr SkinLayoutRow kLayout[] = {
    {4097, 0, 0, 337, 271, {0, 0, 0, 0}, {0, 0, 0, 0}, kInkSkinLoginBgKr, kCaption, kCaption2},  // by language
    {4099, 0, 0, 1024, 734, {0, 0, 0, 0}, {0, 0, 0, 0}, 3, kCaption, kCaption2},  // client_main_bg.png
    {4108, 0, 0, 39, 155, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4111, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, kCaption, kCaption2},
    {4113, 0, 0, 404, 66, {0, 0, 0, 0}, {0, 0, 0, 0}, 8, kCaption, kCaption2},  // present_bg.png
    {4125, 0, 0, 0, 0, {1, 2, 3, 4}, {1, 66, 1, 35}, -1, 0, 0},
    {4127, 0, 0, 32, 32, {1, 2, 0, 0}, {18, 45, 0, 0}, -1, 0, 0},
    {4128, 0, 0, 0, 0, {1, 2, 3, 4}, {15, 50, 15, 15}, -1, 0, 0},
    {4129, 0, 0, 0, 0, {3, 2, 0, 0}, {42, 7, 0, 0}, 35, 0, 0},  // basic_msg_help.png
    {4130, 0, 0, 0, 0, {3, 2, 0, 0}, {23, 9, 0, 0}, 69, 0, 0},  // client_close.png
    {4131, 0, 0, 312, 23, {3, 4, 0, 0}, {183, 45, 0, 0}, 29, 0, 0},  // basic_button_small.png
    {4132, 0, 0, 312, 23, {3, 4, 0, 0}, {98, 45, 0, 0}, 29, 0, 0},  // basic_button_small.png
    {4137, 0, 0, 0, 0, {1, 2, 1, 2}, {35, 91, 108, 113}, -1, 0, 0},
    {4138, 0, 0, 0, 0, {1, 2, 1, 2}, {115, 91, 274, 113}, -1, 0, 0},
    {4139, 0, 0, 0, 0, {1, 2, 1, 2}, {35, 115, 108, 137}, -1, 0, 0},
    {4140, 0, 0, 0, 0, {1, 2, 1, 2}, {115, 115, 274, 137}, -1, 0, 0},
    {4141, 0, 0, 0, 0, {1, 2, 3, 2}, {70, 200, 10, 220}, -1, 0, 0},
    {4142, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 10, 0, 0}, 69, 0, 0},  // client_close.png
    {4143, 0, 0, 0, 0, {1, 2, 0, 0}, {72, 165, 0, 0}, 32, 0, 0},  // basic_blue_button.png
    {4145, 0, 0, 0, 0, {1, 2, 0, 0}, {172, 165, 0, 0}, 32, 0, 0},  // basic_blue_button.png
    {4295, 0, 0, 0, 0, {1, 2, 0, 0}, {5, 0, 0, 0}, 66, 0, 0},  // client_menu.png
    {4296, 0, 0, 0, 0, {3, 2, 0, 0}, {59, 9, 0, 0}, 67, 0, 0},  // client_icon.png
    {4297, 0, 0, 0, 0, {3, 2, 0, 0}, {42, 9, 0, 0}, 68, 0, 0},  // client_max.png
    {4298, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, 69, 0, 0},  // client_close.png
    {4299, 0, 0, 0, 0, {1, 2, 0, 0}, {5, 38, 0, 0}, 70, 0, 0},  // client_mic_a.png
    {4300, 0, 0, 0, 0, {1, 2, 0, 0}, {28, 38, 0, 0}, 71, 0, 0},  // client_spk_a.png
    {4301, 0, 0, 0, 0, {1, 2, 0, 0}, {51, 38, 0, 0}, 72, 0, 0},  // client_rec.png
    {4302, 0, 0, 0, 0, {1, 2, 0, 0}, {74, 38, 0, 0}, 73, 0, 0},  // client_pause.png
    {4303, 0, 0, 0, 0, {1, 2, 0, 0}, {97, 38, 0, 0}, 74, 0, 0},  // client_stop.png
    {4304, 0, 0, 0, 0, {1, 2, 0, 0}, {190, 38, 0, 0}, 76, 0, kTabText2},  // client_tab_content_off.png
    {4305, 0, 0, 0, 0, {1, 2, 0, 0}, {278, 38, 0, 0}, 76, 0, kTabText2},  // client_tab_content_off.png
    {4306, 0, 0, 0, 0, {1, 2, 0, 0}, {366, 38, 0, 0}, 76, 0, kTabText2},  // client_tab_content_off.png
    {4307, 0, 0, 0, 0, {1, 4, 0, 0}, {15, 28, 0, 0}, 81, 0, 0},  // support_show_vi_pop_on.png
    {4308, 0, 0, 0, 0, {1, 4, 0, 0}, {15, 28, 0, 0}, 77, 0, 0},  // support_show_data_on.png
    {4309, 0, 0, 0, 0, {1, 4, 0, 0}, {40, 28, 0, 0}, 78, 0, 0},  // support_show_user_on.png
    {4310, 0, 0, 0, 0, {1, 4, 0, 0}, {65, 28, 0, 0}, 80, 0, 0},  // support_show_share_on.png
    {4311, 0, 0, 0, 0, {1, 4, 0, 0}, {90, 28, 0, 0}, 79, 0, 0},  // support_show_chat_on.png
    {4312, 0, 0, 0, 0, {1, 4, 0, 0}, {115, 28, 0, 0}, 172, 0, 0},  // support_corpus_show_off.png
    {4313, 0, 0, 0, 0, {1, 4, 3, 4}, {230, 30, 140, 5}, -1, 0, 0},
    {4314, 0, 0, 0, 0, {1, 2, 1, 2}, {130, 45, 180, 58}, -1, 0, 0},
    {4315, 0, 0, 0, 0, {3, 4, 3, 4}, {200, 27, 9, 8}, -1, 0, 0},
    {4317, 0, 0, 0, 0, {1, 2, 3, 4}, {0, 0, 0, 0}, -1, 0, 0},
    {4318, 0, 0, 0, 0, {1, 2, 1, 4}, {0, 0, 200, 0}, -1, 0, 0},
    {4319, 0, 0, 0, 0, {1, 2, 1, 4}, {0, 0, 30, 0}, -1, 0, 0},
    {4320, 0, 0, 0, 0, {1, 2, 1, 4}, {0, 0, 200, 0}, -1, 0, 0},
    {4323, 0, 0, 228, 186, {1, 2, 3, 4}, {38, 32, 2, 2}, 25, kPanelText, 0},  // client_data_list.png
    {4328, 0, 0, 228, 233, {1, 2, 0, 0}, {5, 5, 2, 29}, 113, 0, 0},  // symbol_img_docs.png
    {4331, 0, 0, 0, 0, {1, 2, 1, 2}, {460, 37, 1105, 63}, -1, 0, 0},
    {4333, 0, 0, 0, 0, {1, 2, 0, 0}, {0, 0, 0, 0}, 129, 0, 0},  // tool_new.png
    {4334, 0, 0, 0, 0, {1, 2, 0, 0}, {25, 0, 0, 0}, 130, 0, 0},  // tool_save.png
    {4335, 0, 0, 0, 0, {1, 2, 0, 0}, {50, 0, 0, 0}, 132, 0, 0},  // tool_print.png
    {4336, 0, 0, 0, 0, {1, 2, 0, 0}, {153, 0, 0, 0}, 134, 0, 0},  // tool_undo.png
    {4337, 0, 0, 0, 0, {1, 2, 0, 0}, {178, 0, 0, 0}, 135, 0, 0},  // tool_redo.png
    {4338, 0, 0, 0, 0, {1, 2, 0, 0}, {203, 0, 0, 0}, 136, 0, 0},  // tool_obj_move.png
    {4339, 0, 0, 0, 0, {1, 2, 0, 0}, {273, 0, 0, 0}, 139, 0, 0},  // tool_text.png
    {4340, 0, 0, 0, 0, {1, 2, 0, 0}, {376, 0, 0, 0}, 140, 0, 0},  // tool_color.png
    {4341, 0, 0, 0, 0, {1, 2, 0, 0}, {401, 0, 0, 0}, 141, 0, 0},  // tool_line_size.png
    {4342, 0, 0, 0, 0, {1, 2, 0, 0}, {502, 0, 0, 0}, 137, 0, 0},  // tool_present.png
    {4343, 0, 0, 0, 0, {1, 2, 0, 0}, {535, 0, 0, 0}, 138, 0, 0},  // tool_ggb.png
    {4344, 0, 0, 0, 0, {1, 2, 0, 0}, {570, 0, 0, 0}, 29, 0, 0},  // basic_button_small.png
    {4345, 0, 0, 0, 0, {1, 2, 0, 0}, {75, 0, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4348, 0, 0, 0, 0, {1, 2, 0, 0}, {108, 0, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4349, 0, 0, 0, 0, {1, 2, 0, 0}, {240, 0, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4350, 0, 0, 0, 0, {1, 2, 0, 0}, {298, 0, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4351, 0, 0, 0, 0, {1, 2, 0, 0}, {331, 0, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4352, 0, 0, 0, 0, {1, 2, 1, 2}, {426, 2, 486, 22}, -1, 0, 0},
    {4353, 0, 0, 0, 0, {1, 2, 0, 0}, {144, 0, 0, 0}, 110, 0, 0},  // symbol_division_line.png
    {4354, 0, 0, 0, 0, {1, 2, 0, 0}, {231, 0, 0, 0}, 110, 0, 0},  // symbol_division_line.png
    {4355, 0, 0, 0, 0, {1, 2, 0, 0}, {367, 0, 0, 0}, 110, 0, 0},  // symbol_division_line.png
    {4356, 0, 0, 0, 0, {1, 2, 0, 0}, {493, 0, 0, 0}, 110, 0, 0},  // symbol_division_line.png
    {4357, 0, 0, 0, 0, {1, 2, 1, 2}, {0, 0, 0, 0}, 161, 0, 0},  // tool_web_back.png
    {4358, 0, 0, 0, 0, {1, 2, 1, 2}, {25, 0, 0, 0}, 162, 0, 0},  // tool_web_front.png
    {4359, 0, 0, 0, 0, {1, 2, 1, 2}, {50, 0, 0, 0}, 163, 0, 0},  // tool_web_stop.png
    {4360, 0, 0, 0, 0, {1, 2, 1, 2}, {75, 0, 0, 0}, 164, 0, 0},  // tool_web_refresh.png
    {4361, 0, 0, 0, 0, {1, 2, 1, 2}, {450, 0, 0, 0}, 165, 0, 0},  // tool_web_goto.png
    {4362, 0, 0, 0, 0, {1, 2, 1, 2}, {477, 0, 0, 0}, 167, 0, 0},  // tool_web_popup_on.png
    {4363, 0, 0, 0, 0, {1, 2, 1, 2}, {502, 0, 0, 0}, 168, 0, 0},  // tool_web_share.png
    {4364, 0, 0, 0, 0, {1, 2, 1, 2}, {105, 0, 445, 22}, -1, 0, 0},
    {4373, 0, 0, 0, 0, {3, 2, 0, 0}, {49, 4, 0, 0}, 100, 0, 0},  // tool_share_view1.png
    {4374, 0, 0, 0, 0, {3, 2, 0, 0}, {26, 4, 0, 0}, 102, 0, 0},  // tool_share_review.png
    {4375, 0, 0, 0, 0, {1, 2, 3, 4}, {1, 32, 1, 1}, -1, 0, 0},
    {4376, 0, 0, 0, 0, {1, 2, 0, 0}, {6, 37, 0, 0}, 103, 0, 0},  // tool_color_black.png
    {4377, 0, 0, 0, 0, {1, 2, 0, 0}, {30, 37, 0, 0}, 104, 0, 0},  // tool_color_red.png
    {4378, 0, 0, 0, 0, {1, 2, 0, 0}, {54, 37, 0, 0}, 105, 0, 0},  // tool_color_blue.png
    {4379, 0, 0, 0, 0, {1, 2, 0, 0}, {78, 37, 0, 0}, 106, 0, 0},  // tool_color_yellow.png
    {4380, 0, 0, 0, 0, {1, 2, 0, 0}, {102, 37, 0, 0}, 106, 0, 0},  // tool_color_yellow.png
    {4381, 0, 0, 0, 0, {1, 2, 0, 0}, {126, 37, 0, 0}, 140, 0, 0},  // tool_color.png
    {4382, 0, 0, 0, 0, {3, 2, 0, 0}, {50, 37, 0, 0}, 107, 0, 0},  // tool_line_1.png
    {4383, 0, 0, 0, 0, {3, 2, 0, 0}, {50, 37, 0, 0}, 108, 0, 0},  // tool_line_2.png
    {4384, 0, 0, 0, 0, {3, 2, 0, 0}, {30, 67, 0, 0}, 157, 0, 0},  // tool_eraser.png
    {4385, 0, 0, 0, 0, {3, 2, 0, 0}, {26, 37, 0, 0}, 141, 0, 0},  // tool_line_size.png
    {4386, 0, 0, 0, 0, {1, 2, 0, 0}, {6, 67, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4387, 0, 0, 0, 0, {1, 2, 0, 0}, {36, 67, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4388, 0, 0, 0, 0, {1, 2, 0, 0}, {66, 67, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4389, 0, 0, 0, 0, {1, 2, 0, 0}, {96, 67, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4390, 0, 0, 0, 0, {1, 2, 0, 0}, {126, 67, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4391, 0, 0, 0, 0, {1, 4, 0, 0}, {3, 26, 0, 0}, 28, 0, 0},  // basic_button.png
    {4392, 0, 0, 0, 0, {1, 4, 0, 0}, {102, 26, 0, 0}, 28, 0, 0},  // basic_button.png
    {4393, 0, 0, 0, 0, {1, 4, 0, 0}, {3, 26, 0, 0}, 33, 0, 0},  // basic_blue2x_button.png
    {4399, 0, 0, 0, 0, {1, 2, 0, 0}, {4, 4, 0, 0}, 125, 0, 0},  // present_exit.png
    {4400, 0, 0, 0, 0, {1, 2, 0, 0}, {68, 13, 0, 0}, 126, 0, 0},  // present_page_back.png
    {4401, 0, 0, 0, 0, {1, 2, 0, 0}, {125, 13, 0, 0}, 127, 0, 0},  // present_page_fore.png
    {4402, 0, 0, 0, 0, {1, 2, 0, 0}, {102, 36, 0, 0}, 139, 0, 0},  // tool_text.png
    {4403, 0, 0, 0, 0, {1, 2, 0, 0}, {208, 36, 0, 0}, 140, 0, 0},  // tool_color.png
    {4404, 0, 0, 0, 0, {1, 2, 0, 0}, {235, 36, 0, 0}, 141, 0, 0},  // tool_line_size.png
    {4405, 0, 0, 0, 0, {1, 2, 0, 0}, {199, 36, 0, 0}, 110, 0, 0},  // symbol_division_line.png
    {4406, 0, 0, 0, 0, {1, 2, 1, 2}, {83, 7, 125, 27}, -1, 0, 0},
    {4407, 0, 0, 0, 0, {1, 2, 1, 2}, {337, 7, 395, 27}, -1, 0, 0},
    {4408, 0, 0, 0, 0, {1, 2, 0, 0}, {67, 36, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4409, 0, 0, 0, 0, {1, 2, 0, 0}, {129, 36, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4410, 0, 0, 0, 0, {1, 2, 0, 0}, {164, 36, 0, 0}, 128, kDropText, kDropText2},  // tool_drop_btn.png
    {4412, 0, 0, 0, 0, {1, 2, 0, 0}, {313, 38, 0, 0}, 83, 0, 0},  // support_show_user_off.png
    {4413, 0, 0, 0, 0, {1, 2, 0, 0}, {333, 38, 0, 0}, 85, 0, 0},  // support_show_share_off.png
    {4414, 0, 0, 0, 0, {1, 2, 0, 0}, {353, 38, 0, 0}, 84, 0, 0},  // support_show_chat_off.png
    {4415, 0, 0, 0, 0, {1, 2, 0, 0}, {293, 38, 0, 0}, 86, 0, 0},  // support_show_vi_pop_off.png
    {4447, 0, 0, 0, 0, {1, 2, 0, 0}, {8, 10, 0, 0}, 70, 0, 0},  // client_mic_a.png
    {4448, 0, 0, 0, 0, {1, 2, 1, 2}, {10, 35, 26, 145}, -1, 0, 0},
    {4460, 0, 0, 228, 233, {1, 2, 0, 0}, {5, 5, 2, 29}, 113, 0, 0},  // symbol_img_docs.png
    {4461, 0, 0, 0, 0, {3, 2, 0, 0}, {50, 5, 0, 0}, 30, 0, 0},  // basic_button_smaller.png
    {4462, 0, 0, 0, 0, {1, 4, 0, 0}, {3, 24, 0, 0}, 28, 0, 0},  // basic_button.png
    {4463, 0, 0, 0, 0, {1, 4, 0, 0}, {102, 24, 0, 0}, 28, 0, 0},  // basic_button.png
    {4464, 0, 0, 0, 0, {1, 4, 0, 0}, {134, 24, 0, 0}, 36, 0, 0},  // basic_button_content.png
    {4465, 0, 0, 0, 0, {1, 2, 3, 4}, {1, 32, 1, 1}, -1, 0, 0},
    {4466, 0, 0, 228, 186, {1, 2, 3, 4}, {38, 32, 2, 2}, 25, kPanelText, 0},  // client_data_list.png
    {4467, 0, 0, 300, 400, {0, 0, 0, 0}, {0, 0, 0, 0}, 6, kCaption, kCaption2},  // common_popup_bg.png
    {4468, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, 69, 0, 0},  // client_close.png
    {4469, 0, 0, 376, 27, {1, 2, 0, 0}, {57, 355, 0, 0}, 28, 0, 0},  // basic_button.png
    {4470, 0, 0, 376, 27, {1, 2, 0, 0}, {155, 355, 0, 0}, 28, 0, 0},  // basic_button.png
    {4471, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, 69, 0, 0},  // client_close.png
    {4472, 0, 0, 595, 390, {0, 0, 0, 0}, {0, 0, 0, 0}, 6, kCaption, kCaption2},  // common_popup_bg.png
    {4473, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, 69, 0, 0},  // client_close.png
    {4474, 0, 0, 376, 27, {1, 2, 0, 0}, {495, 55, 0, 0}, 28, 0, 0},  // basic_button.png
    {4475, 0, 0, 376, 27, {1, 2, 0, 0}, {495, 90, 0, 0}, 28, 0, 0},  // basic_button.png
    {4476, 0, 0, 600, 50, {0, 0, 0, 0}, {0, 0, 0, 0}, 6, kCaption, kCaption2},  // common_popup_bg.png
    {4477, 0, 0, 400, 135, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, kCaption, kCaption2},
    {4478, 0, 0, 0, 0, {1, 2, 3, 2}, {20, 55, 20, 70}, -1, 0, 0},
    {4479, 0, 0, 0, 0, {1, 2, 3, 2}, {20, 80, 20, 100}, 169, 0, 0},  // progress_skin.png
    {4480, 0, 0, 400, 150, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, kCaption, kCaption2},
    {4481, 0, 0, 0, 0, {1, 2, 3, 4}, {10, 10, 10, 10}, -1, 0, 0},
    {4482, 0, 0, 430, 38, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, kCaption, kCaption2},
    {4483, 0, 0, 376, 27, {1, 2, 0, 0}, {120, 4, 0, 0}, 28, 0, 0},  // basic_button.png
    {4484, 0, 0, 376, 27, {1, 2, 0, 0}, {220, 4, 0, 0}, 28, 0, 0},  // basic_button.png
    {4485, 0, 0, 376, 27, {1, 2, 0, 0}, {335, 4, 0, 0}, 28, 0, 0},  // basic_button.png
    {4493, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
};

constexpr SkinFontSpec kFonts[] = {{8, 400}, {9, 400}, {9, 700}, {10, 700}, {13, 700}};

constexpr int kLoginRow = 4097;
constexpr WORD kKorean = 0x12;

// The login dialog shows the Korean picture for a Korean UI language, the English one
// for every other; the language may change while the program runs.
void RefreshLoginPicture(SkinLayoutItem& row)
{
    if (row.id != kLoginRow)
        return;
    const LANGID language = UILanguageId() ? UILanguageId() : platform::GetUserDefaultLangID();
    SetLayoutImage(row, PRIMARYLANGID(language) == kKorean ? kInkSkinLoginBgKr : kInkSkinLoginBgEn);
}

}  // namespace

const RECT kInkMainBackgroundCells[9] = {{0, 0, 100, 100},   {100, 0, 380, 100},   {380, 0, 480, 100},
                                         {0, 100, 100, 210}, {100, 100, 380, 210}, {380, 100, 480, 210},
                                         {0, 210, 100, 360}, {100, 210, 380, 360}, {380, 210, 480, 360}};

int GetModuleDirectory(wchar_t* out)
{
    constexpr std::size_t kBufferChars = 260;
    const std::wstring folder = platform::SpecialFolderW(platform::Folder::Program);
    if (!out) {
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        return static_cast<int>(folder.size()) + 1 + static_cast<int>(program.size());
    }
    const std::size_t length = std::min(folder.size(), kBufferChars - 1);
    std::copy_n(folder.begin(), length, out);
    out[length] = L'\0';
    return static_cast<int>(length);
}

const SkinTableSet& InkvaleSkinTables()
{
    static const SkinTableSet tables{
        kImages,
        SkinImageEntry{1, kSkinNoColour, kInkSkinIcon, L"/skins/icon/symbol_img_data.png"},
        SkinImageEntry{-1, 0, kInkSkinCursor, L""},
        kFonts,
        kLayout,
        {},
        RefreshLoginPicture,
    };
    return tables;
}
