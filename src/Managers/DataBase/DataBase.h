#pragma once

// Every record of the cloud API, with the reader and writer.
#include "Managers/DataBase/AccountRecords.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Managers/DataBase/DeviceRecords.h"
#include "Managers/DataBase/ExamRecords.h"
#include "Managers/DataBase/FirmwareRecords.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/MessageRecords.h"
#include "Managers/DataBase/ReplyRecords.h"
#include "Managers/DataBase/ResourceRecords.h"
#include "Managers/DataBase/StatisticsRecords.h"
#include "Managers/DataBase/UserRecords.h"
