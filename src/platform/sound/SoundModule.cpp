// The module "hoardwell-sound": Qt Multimedia and the sound server's libraries are loaded
// only when the program first plays a sound.
#include <QSoundEffect>

extern "C" __attribute__((visibility("default"))) QObject* hoardwell_sound_effect() {
    return new QSoundEffect;
}
