// Placeholder generator: writes every image file so the build runs.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString out = app.arguments().value(1);
    QDir().mkpath(out);
    const struct
    {
        const char* name;
        int w;
        int h;
    } images[] = {
        { "btn_trash.png", 25, 50 },
        { "circle_big_blue_inone.png", 130, 260 },
        { "circle_big_green_inone.png", 130, 260 },
        { "circle_big_purple_inone.png", 130, 260 },
        { "circle_big_red_inone.png", 130, 260 },
        { "circle_big_yellow_inone.png", 130, 260 },
        { "dot_blue.png", 12, 12 },
        { "dot_green.png", 12, 12 },
        { "dot_red.png", 12, 12 },
        { "dot_yellow.png", 12, 12 },
        { "icn_info.png", 25, 50 },
        { "icn_pause.png", 24, 16 },
        { "icn_play.png", 24, 16 },
        { "icn_prot.png", 25, 50 },
        { "icn_rec.png", 24, 16 },
        { "icn_stop.png", 24, 16 },
        { "icn_triangle.png", 25, 50 },
        { "icn_triangle_disabled.png", 25, 50 },
        { "icn_triangle_pressed.png", 25, 50 },
        { "icon_app.ico", 32, 32 },
        { "logo_eu.png", 220, 60 },
        { "logo_ombril.png", 220, 60 },
        { "logo_spu.png", 320, 110 },
        { "logo_spu_navbar.png", 96, 25 },
        { "pdf.png", 16, 16 },
        { "pdfg.png", 16, 16 },
        { "quest_green.png", 45, 90 },
        { "quest_purple.png", 45, 90 },
        { "quest_purple_menu.png", 45, 90 },
        { "quest_yellow.png", 45, 90 },
        { "sound_green.png", 19, 19 },
        { "sound_purple.png", 19, 19 },
        { "sound_yellow.png", 19, 19 },
    };
    for (const auto& i : images) {
        QImage img(i.w, i.h, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(119, 38, 163));
        if (!img.save(out + QLatin1Char('/') + QLatin1String(i.name)))
            return 1;
    }
    return 0;
}
