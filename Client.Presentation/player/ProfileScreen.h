#pragma once

#include "ApiResult.h"
#include "MessageRecords.h"
#include "PlayerRecords.h"
#include "ProviderRecords.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PanelRegistry;
class IHostServices;
class INavigation;
class IScreenHost;
class ISheetScreens;
class IVillageContext;
class IWorkSheet;
class Label;
class QAbstractButton;
class QWidget;
class TextField;
class Toggle;

// The player card, the card editor and the account settings page, all work panels of slot 0:
// "profile", "profile-edit" and "profile-settings".
class ProfileScreen : public QObject {
    Q_OBJECT
public:
    // By the wire value of the gender.
    static const QStringList Genders;
    // In the order of the rights string sent for a sitter.
    static const QStringList SitterRights;

    explicit ProfileScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);

    // 0 opens the own card.
    void Open(qint64 uid);
    // Steps back within the profile panels; false for any other panel.
    bool Back();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

    void DrawProfile(const ProfileResponse &p);
    void DrawProfileEdit(const ProfileResponse &p);
    void DrawProfileSettings(const ProfileSettingsResponse &s);

    // The order routine of the settings page: disables the button, sends, and while the page is
    // still open toasts, then redraws the page and reads the village, or enables the button again.
    QCoro::Task<void> SettingAsync(
        QPointer<QAbstractButton> button, std::function<QCoro::Task<ApiOutcome>()> send, QString done);

    // Builders of the card and the editor.
    static QWidget *ProfileSection(const QString &name, const QString &title);
    static Label *ProfileChip(const QString &text, const QString &kind);
    static QAbstractButton *ProfileAction(
        const QString &name, const QString &text, bool quiet, std::function<void()> click);
    static QWidget *StatTile(const QString &name, const QString &value);
    QWidget *ProfileBanner(const ProfileResponse &p, const QString &name);
    QWidget *VillageRow(const ProfileVillageState &village);
    static QWidget *MedalGrid();
    static QWidget *MedalTile(const MedalState &medal, const QString &name, std::function<void()> press);
    static QString MedalWords(const MedalState &medal);
    // The meta line of a tile: the week, then the place or the ribbon.
    static QString MedalMeta(const MedalState &medal);
    static QWidget *MedalImage(const QString &name, const QString &tip, double height);
    static QWidget *DrawnMedal(const QString &name, const QString &tip, double height);
    // The ring colour and the label a drawn medal takes from its picture name.
    static QColor DrawnRing(const QString &name);
    static QString DrawnLabel(const QString &name);
    static QWidget *Described(const QString &name, const QString &text, const ProfileResponse &p);
    static void Words(QWidget *row, const QString &text);
    static TextField *Area(const QString &name, const QString &label, const QString &value);
    // The badge every card can show as "[#0]".
    static MedalState ProtectionMedal(const ProfileResponse &p);
    // A picture name from the server, or none when it holds anything but a safe set of characters.
    static std::optional<QString> PictureName(const QString &name);
    // The text with a medal token put at its end.
    static QString WithToken(const QString &text, qint64 code);

    // ---- account sections (sitters and sitting, vacation and evasion, starting over) ----
    // The names of the granted rights, by position in the rights text.
    static QString RightsText(const QString &flags);
    // Unix seconds in the device's local time, "yyyy-MM-dd HH:mm".
    static QString When(qint64 unix);
    void DrawAccount(QWidget *list, const ProfileSettingsResponse &s);
    void DrawAgents(QWidget *list, const ProfileSettingsResponse &s);
    void DrawAway(QWidget *list);
    void FillVacation(QWidget *card, const ApiResult<VacationResponse> &result);
    void FillEvasion(QWidget *card, const ApiResult<EvasionState> &result);
    void DrawRespawn(QWidget *list);
    QWidget *Picker(const QString &name, const QString &title, const QList<QPair<qint64, QString>> &choices,
        qint64 picked, std::function<void(qint64)> pick);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *List() const;
    void Subtitle(const QString &text);
    QCoro::Task<void> SaveProfileAsync(QPointer<QAbstractButton> button);
    void InsertToken(qint64 code);
    // ---- settings page ----
    QWidget *SoundCard();
    QWidget *NotifyCard(const ProfileSettingsResponse &s);
    QWidget *PasswordCard();
    QWidget *EmailCard(const ProfileSettingsResponse &s);
    QWidget *DeletionCard(const ProfileSettingsResponse &s);
    QCoro::Task<void> ChangePasswordAsync(QPointer<QAbstractButton> button, QString old, QString fresh);
    QCoro::Task<void> ReadSittingAsync(QPointer<QWidget> card, QString panel);
    QCoro::Task<void> SitAsync(QPointer<QAbstractButton> button, qint64 owner);
    QCoro::Task<void> ReadAwayAsync(QPointer<QWidget> vacation, QPointer<QWidget> evasion, QString panel);
    QCoro::Task<void> ReadRespawnAsync(QPointer<QWidget> card, QString panel);
    QCoro::Task<void> RespawnGoAsync(QPointer<QAbstractButton> button, RespawnRequest request);
    // Starts SettingAsync through the host's run delegate.
    void Setting(QAbstractButton *button, std::function<QCoro::Task<ApiOutcome>()> send, const QString &done);

    IHostServices *_host;
    IWorkSheet *_work;
    ISheetScreens *_sheets;
    IVillageContext *_village;
    INavigation *_nav;
    qint64 _profileId = 0;

    // The editor while it is drawn.
    qint32 _gender = 0;
    QPointer<TextField> _desc1;
    QPointer<TextField> _desc2;
    QPointer<TextField> _target;
    QList<QPointer<QAbstractButton>> _genderButtons;

    // The settings page while it is drawn.
    struct NotifyToggles {
        QString type;
        QPointer<Toggle> inApp;
        QPointer<Toggle> push;
    };
    QList<NotifyToggles> _notify;
};
