#pragma once
#include "ops/operation_context.h"
#include "session/recording_context.h"

#include <QPair>
#include <QString>
#include <QVector>

namespace mirelo::ops {

// A recording context that also keeps the terminal list marks and model cache writes.
class RecordingContext : public session::Recording<OperationContext> {
public:
    void markTerminal(int row, bool answered) override { marks.append({row, answered}); }
    void cacheModel(int row, const QString& model) override { models.append({row, model}); }

    QVector<QPair<int, bool>> marks;
    QVector<QPair<int, QString>> models;
};

} // namespace mirelo::ops
