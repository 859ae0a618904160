#pragma once
// The Settings page: the talk key with the permissions it needs, how dictation is written up, then what Parlune reads,
// the feedback form, the pill, copying, the engine, voice shortcuts, tones per app and privacy, one section each. Every
// control writes its setting at once; each section redraws from the settings. Built afresh each time the page is shown.
#include <QWidget>
#include <functional>

class ContextSection;
class QAbstractButton;
class CopySection;
class EngineSection;
class FeedbackSection;
class PermissionRow;
class PillSection;
class PrivacySection;
class QComboBox;
class SetSection;
class ShortcutRecorder;
class SmallSwitch;

class SettingsPane final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPane(QWidget* parent = nullptr);

    // The login item lives with the application; it installs these at start-up. Without them the row says
    // nothing can be changed.
    struct LoginItem {
        std::function<bool()> enabled;
        std::function<bool(bool on)> set;  // false when it could not be changed
    };
    static void installLoginItem(LoginItem item);

    // The sections in page order.
    QList<SetSection*> sections() const { return sections_; }
    ShortcutRecorder* talkKey() const { return talkKey_; }
    QComboBox* autoMode() const { return autoMode_; }
    SmallSwitch* massage() const { return massage_; }
    QList<QAbstractButton*> tones() const { return tones_; }
    QComboBox* translateTo() const { return translateTo_; }
    SmallSwitch* pasteTranslation() const { return paste_; }
    SmallSwitch* sounds() const { return sounds_; }
    SmallSwitch* learning() const { return learning_; }
    SmallSwitch* atLogin() const { return atLogin_; }
    // The microphone and typing permissions.
    QList<PermissionRow*> permissions() const { return permissions_; }

private:
    SetSection* talkSection();
    SetSection* writingSection();
    void refresh();

    QList<SetSection*> sections_;
    ShortcutRecorder* talkKey_ = nullptr;
    QComboBox* autoMode_ = nullptr;
    SmallSwitch* massage_ = nullptr;
    QList<QAbstractButton*> tones_;
    QComboBox* translateTo_ = nullptr;
    SmallSwitch* paste_ = nullptr;
    SmallSwitch* sounds_ = nullptr;
    SmallSwitch* learning_ = nullptr;
    SmallSwitch* atLogin_ = nullptr;
    QList<PermissionRow*> permissions_;
};
