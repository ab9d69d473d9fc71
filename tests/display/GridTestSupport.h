#pragma once

#include "BoxGrid.h"
#include "DataPacket.h"
#include "FieldBox.h"
#include "PacketText.h"

#include <QRectF>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <memory>

// Strips written as text for test tables: strips separated by "|", boxes by blanks, each box
// "<width>x<height><orientation>" with n (none), r (right) or b (bottom), and "-" an empty slot.
inline BoxGrid::Strips StripsFromText(const QString& text)
{
    BoxGrid::Strips strips;
    for (const QString& stripText : text.split(u'|')) {
        BoxGrid::Strip strip;
        for (const QString& token : stripText.split(u' ', Qt::SkipEmptyParts)) {
            if (token == u"-") {
                strip.push_back(nullptr);
                continue;
            }
            const QChar o = token.back();
            const QStringList size = token.chopped(1).split(u'x');
            const BoxOrientation orientation = o == u'r' ? BoxOrientation::Right
                : o == u'b'                              ? BoxOrientation::Bottom
                                                         : BoxOrientation::None;
            strip.push_back(std::make_unique<FieldBox>(
                0.0f, 0.0f, size[0].toFloat(), size[1].toFloat(), false, true, CaptionPosition::Bottom, orientation));
        }
        strips.push_back(std::move(strip));
    }
    return strips;
}

inline bool Near(float a, double b)
{
    return std::fabs(double(a) - b) < 1e-4;
}

// The packet fixture of the refresh tests: sides A, B and C, each with the event Window, whose
// time is the argument. Side A grades at 60/120/180/240 with 45 % at A and reports its counters;
// side B grades at 30/60/90/100 and reports none; side C exists only to be ignored.
inline DataPacket RefreshPacket(int time)
{
    const QString t = QString::number(time);
    return PacketFromRecords(QStringLiteral("1,Morning,6:00 AM,11:00 PM\n"
                                            "3,A,Window,8,3,152,2\n"
                                            "2,A,Window,%1,130,60,1,45,120,2,30,180,3,15,240,4,7,300,5,3\n"
                                            "4,A,Window,%1,0,241\n"
                                            "2,B,Window,%1,50,30,1,10,60,2,20,90,3,30,100,4,30,200,5,10\n"
                                            "2,C,Window,%1,50,30,1,10,60,2,20,90,3,30,100,4,30,200,5,10\n")
                                 .arg(t));
}
