#pragma once

// Temporary copies of shared village records, until the village records land.

#include "Record.h"

#include <QList>
#include <QString>

#include <optional>

struct PlayerLinkState {
    QString Name;
    QString Href;
    bool SameWindow = false;
};
KV_RECORD(PlayerLinkState, Name, Href, SameWindow)

struct TroopState {
    qint64 UnitId = 0;
    QString Name;
    qint64 Count = 0;
};
KV_RECORD(TroopState, UnitId, Name, Count)

struct PickRequest {
    qint32 Id = 0;
};
KV_RECORD(PickRequest, Id)

struct CapitalRequest {
    std::optional<QString> Password;
};
KV_RECORD(CapitalRequest, Password)

// To is a player name, or "[ally]" for the whole alliance.
struct SendMessageRequest {
    std::optional<QString> To;
    std::optional<QString> Subject;
    std::optional<QString> Body;
};
KV_RECORD(SendMessageRequest, To, Subject, Body)
