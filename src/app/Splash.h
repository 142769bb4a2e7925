#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

// The borderless splash window shown while the main window is created.
class TfrmSplash : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmSplash(const QString& programFolder, QWidget* parent = nullptr);
    void SetProgress(int percent);
    bool PictureLoaded() const { return pictureLoaded_; }

    static constexpr int kWidth = 404;
    static constexpr int kHeight = 212;

  private:
    QLabel* Image1_ = nullptr;
    QLabel* Panel1_ = nullptr;
    QProgressBar* progress_ = nullptr;
    bool pictureLoaded_ = false;
};
