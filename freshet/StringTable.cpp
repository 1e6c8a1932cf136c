#include "freshet/StringTable.h"

namespace {

struct StringRow {
    UINT id;
    const wchar_t* english;
    const wchar_t* korean;
    const wchar_t* japanese;
};

const StringRow kStrings[] = {
    {200, L"%s Updater", L"%s 업데이터", L"%s アップデート"},
    {201, L"Checking for updates. Please wait....", L"프로그램 설치/업그레이드 정보를 확인 중입니다. 잠시만 기다려 주십시오.", L"プログラムのインストール及び変更情報を確認中です。しばらくお待ちください。"},
    {202, L"Checking installed programs. Please wait....", L"설치정보를 확인 중 입니다. 잠시만 기다려 주십시오.", L"最新の更新プログラムを確認しています..."},
    {203, L"Checking for new updates. Please wait....", L"업그레이드 정보를 확인 중 입니다. 잠시만 기다려 주십시오.", L"変更情報を確認中です。しばらくお待ちください。"},
    {204, L"Downloading files. Please wait....", L"설치파일을 다운로드 하고 있습니다. 잠시만 기다려 주십시오.", L"インストールファイルをダウンロードしています。しばらくお待ちください。"},
    {205, L"Downloading update files. Please wait....", L"업그레이드 파일을 다운로드 하고 있습니다. 잠시만 기다려 주십시오.", L"変更ファイルをダウンロードしています。しばらくお待ちください。"},
    {206, L"The program will be installed as soon as the installer file is downloaded", L"다운로드를 완료하여 프로그램을 설치합니다.", L"ダウンロードを完了しました。プログラムをインストールします。"},
    {207, L"The files are being updated. Please wait....", L"업그레이드 정보 수집을 완료하여 프로그램을 업데이트 합니다. 잠시만 기다려 주십시오.", L"変更情報の確認を完了しました。プログラムを更新します。しばらくお待ちください。"},
    {208, L"The program will be updated as soon as the update files are downloaded. Please wait....", L"다운로드를 완료하여 업그레이드 정보를 수집중 입니다. 잠시만 기다려 주십시오.", L"ダウンロードを完了しました。変更情報を確認しています。しばらくお待ちください。"},
    {209, L"Program installation and/or updates have been finished successfuly. ", L"업그레이드를 완료하여 '%s'를 실행합니다.", L"更新を完了しました。'%s'を実行します。"},
    {210, L"Program installation and/or updates have been failed. ", L"프로그램 설치 또는 업그레이드를 실패했습니다.", L"プログラムのインストールもしくは更新に失敗しました。"},
    {211, L"It seems program has been running already.", L"업데이터가 이미 실행 중입니다.", L"既にアップデートが実行中です。"},
    {212, L"Cancel", L"취소", L"キャンセル"},
    {230, L"Another update of '%s' is under way. This run goes on once it has ended; press Cancel to stop waiting.", L"'%s'의 다른 업데이트가 진행 중입니다. 그 업데이트가 끝나면 계속 진행합니다. 기다리지 않으려면 '취소'를 누르십시오.", L"'%s'の別の更新が実行中です。その更新が終わると続行します。待たない場合は'キャンセル'を押してください。"},
    {213, L"It seems '%s' has been running already.\nIf not, it is probably still alive internally due to abnormal close at the previous run.\nPlease check it through [Windows Task Manager].", L"'%s'가 이미 실행 중이거나 정상 종료되지 않았습니다.\n[윈도우즈 작업관리자]를 통하여 확인하시기 바랍니다.", L"既に'%s'が実行中です。もしくは正常終了されておりません。\n[タスクマネジャー]から確認してください。"},
    {214, L"No response from upgrade server.\nIf you want to cancel, please press 'Cancel'. Click 'Try Again' to try upgrading again.\nOtherwise, please click 'Continue' to proceed without upgrading.", L"업그레이드 서버로 부터 응답이 없습니다.\n실행을 중지하려면 '취소' 버튼을, 업데이트를 계속 진행하려면 '다시 시도' 버튼을,\n업데이트를 확인하지 않고 진행하려면 '계속' 버튼을 클릭하여 주십시오.", L"更新サーバーからの応答がありません。\n実行をキャンセルする場合は'キャンセル'ボタンを、更新を続く場合は'リトライ'ボタンを、\n変更情報を確認せず進行する場合は'継続'ボタンを押してください。"},
    {215, L"Programs is not installed or can not be executed. Please check the installation program.", L"프로그램이 설치되어 있지 않거나 실행할 수 없습니다. 프로그램 설치를 확인하여 주십시오.", L"プログラムがインストールされていないか、実行することはできません。インストールプログラムを確認してください。"},
    {216, L"Program installation have been finished successfuly. ", L"설치를 완료하여 '%s'를 실행합니다.", L"インストールを完了しました。'%s'を実行します。"},
    {217, L"%s Setup", L"%s Setup", L"%s"},
    {218, L"Proxy Settings", L"프록시 설정", L"プロキシの設定"},
    {219, L"Launcher has been upgraded. Do you want to continue the upgrade?\n(If you have not upgraded to the new version, you may encounter problems.)", L"런처가 업그레이드 되었습니다. 업그레이드를 진행 하시겠습니까?\n(새로운 버전으로 업그레이드 하지않으면 문제가 발생할 수 있습니다.)", L"ランチャーがアップグレードされました。アップグレードを続行しますか？\n(新しいバージョンにアップグレードしていない場合は、問題が発生することがあります。)"},
    {220, L"The installed program is damaged: an update did not finish. The update now goes forward and finishes it.", L"설치된 프로그램이 손상되었습니다: 업데이트가 끝나지 않았습니다. 지금 업데이트를 진행하여 설치를 마칩니다.", L"インストールされたプログラムが破損しています：更新が完了していません。これから更新を進めてインストールを完了します。"},
    {221, L"The installed program is damaged: an update did not finish, and the program does not start until an update finishes it.\nUpdate it now? (No: nothing starts, and the next start asks again.)", L"설치된 프로그램이 손상되었습니다: 업데이트가 끝나지 않아 업데이트로 설치를 마치기 전에는 프로그램을 실행하지 않습니다.\n지금 업데이트하시겠습니까? (아니요: 아무것도 실행하지 않으며 다음 실행 때 다시 묻습니다.)", L"インストールされたプログラムが破損しています：更新が完了していないため、更新でインストールを完了するまでプログラムは起動しません。\n今すぐ更新しますか？（いいえ：何も起動せず、次回の起動時にもう一度確認します。）"},
    {222, L"The installed program is damaged and this run did not finish it, so the program does not start. The next update goes forward and finishes it.", L"설치된 프로그램이 손상되었고 이번 실행으로 설치를 마치지 못해 프로그램을 실행하지 않습니다. 다음 업데이트가 설치를 마칩니다.", L"インストールされたプログラムが破損しており、今回の実行でインストールを完了できなかったため、プログラムは起動しません。次回の更新でインストールを完了します。"},
    {223, L"An update of the program is under way. Please start it again once the update has ended.", L"프로그램 업데이트가 진행 중입니다. 업데이트가 끝난 뒤 다시 실행해 주십시오.", L"プログラムの更新が実行中です。更新が終わってから、もう一度起動してください。"},
    // What a person can do when a start stops over the install, and what stays as it is.
    {224, L"The install stays damaged until an update that carries the files named above is installed, and the program does not start until then. If the updates offered do not carry them, please ask your school's administrator for one that does.", L"위에 적힌 파일을 담은 업데이트가 설치될 때까지 설치는 손상된 상태로 남고 프로그램을 실행하지 않습니다. 제공되는 업데이트에 그 파일들이 없으면 학교 관리자에게 그 파일들을 담은 업데이트를 요청해 주십시오.", L"上に記したファイルを含む更新がインストールされるまで、インストールは破損したままで、プログラムは起動しません。提供される更新にそれらのファイルが含まれていない場合は、学校の管理者にそれらを含む更新を依頼してください。"},
    {225, L"The update journal %s was not written by this program: it is left alone, nothing is changed, and the program does not start while it is there. Please ask your school's administrator to check the install and remove that file.", L"업데이트 기록 파일 %s은(는) 이 프로그램이 만든 것이 아니므로 그대로 두고 아무것도 바꾸지 않으며, 이 파일이 있는 동안 프로그램을 실행하지 않습니다. 학교 관리자에게 설치를 확인하고 이 파일을 지워 달라고 요청해 주십시오.", L"更新記録ファイル%sはこのプログラムが作成したものではないため、そのままにして何も変更せず、このファイルがある間はプログラムを起動しません。学校の管理者にインストールを確認してこのファイルを削除するよう依頼してください。"},
    {226, L"An update that did not finish could not be taken back or finished now, so the program does not start. Its journal stays, and the next start tries again. If this message comes back, please ask your school's administrator to check the install and its disk.", L"끝나지 않은 업데이트를 지금 되돌리거나 마치지 못해 프로그램을 실행하지 않습니다. 업데이트 기록은 남아 있으며 다음 실행 때 다시 시도합니다. 이 메시지가 다시 나오면 학교 관리자에게 설치와 디스크를 확인해 달라고 요청해 주십시오.", L"完了していない更新を今は元に戻すことも完了することもできなかったため、プログラムは起動しません。更新記録は残り、次回の起動時にもう一度試みます。このメッセージが再び表示される場合は、学校の管理者にインストールとディスクの確認を依頼してください。"},
    {227, L"The update could not be written into the install folder %s: this user may not write there. Please ask your school's administrator to install the update with the right to write there.", L"설치 폴더 %s에 쓸 권한이 없어 업데이트를 설치하지 못했습니다. 학교 관리자에게 쓰기 권한으로 업데이트를 설치해 달라고 요청해 주십시오.", L"インストールフォルダー%sへの書き込み権限がないため、更新をインストールできませんでした。学校の管理者に書き込み権限で更新をインストールするよう依頼してください。"},
    {228, L"If this happens again, please ask your school's administrator and show them this message.", L"이 문제가 다시 생기면 학교 관리자에게 이 메시지를 보여 주고 도움을 요청해 주십시오.", L"再び発生する場合は、学校の管理者にこのメッセージを見せて相談してください。"},
    // A run that would keep or download files where another account could change them.
    {231, L"The updater cannot start: it has no folder of this account's own.", L"이 계정만의 폴더가 없어 업데이터를 시작할 수 없습니다.", L"このアカウント専用のフォルダーがないため、アップデーターを起動できません。"},
    {232, L"The update cannot be downloaded: it is downloaded only into a folder of this account's alone, and there is none. Please ask your school's administrator to check the folder named below.", L"업데이트는 이 계정만의 폴더에만 내려받는데 그런 폴더가 없어 업데이트를 내려받을 수 없습니다. 학교 관리자에게 아래 폴더를 확인해 달라고 요청해 주십시오.", L"更新はこのアカウント専用のフォルダーにのみダウンロードしますが、そのフォルダーがないため更新をダウンロードできません。学校の管理者に下記のフォルダーの確認を依頼してください。"},
};

constexpr WORD kLangKorean = 0x12;
constexpr WORD kLangJapanese = 0x11;

}  // namespace

std::wstring FreshetString(UINT id, LANGID language)
{
    for (const StringRow& row : kStrings) {
        if (row.id != id)
            continue;
        switch (PRIMARYLANGID(language)) {
        case kLangKorean:
            return row.korean;
        case kLangJapanese:
            return row.japanese;
        default:
            return row.english;
        }
    }
    return {};
}

std::wstring FreshetString(UINT id) { return FreshetString(id, platform::GetThreadUILanguage()); }
