// Whole tables of every scheme for the table window's tests, the benchmark
// and the screenshots, laid out as a spreadsheet copies them (TAB between
// cells, a line end after each row). Their values are a linear function of
// the arguments, so that any cell picked gives a result known in advance.
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

#include "Schemes.h"

namespace guitest {

// The nodes of each argument in the reading order of the scheme's queries
// (2-2: AA, A, BB, B).
using Axes = std::vector<std::vector<double>>;

inline QString Num(double value, QChar separator)
{
    return QString::number(value, 'g', 9).replace(u'.', separator);
}

// The value at one node of each axis: the sum of weight times node, the
// weights 1000, 100, 10, 1 from the last axis back (an axis of its own for
// a scheme of fewer arguments).
inline double LinearValue(const std::vector<double>& nodes)
{
    double value = 0, weight = 1;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it, weight *= 10) value += weight * *it;
    return value;
}

// The table of `scheme` over `axes` as clipboard text.
inline QString TableText(tarnela::Scheme scheme, const Axes& axes, QChar separator,
                         const std::function<double(const std::vector<double>&)>& value = LinearValue)
{
    using tarnela::Scheme;
    std::vector<QStringList> rows;
    auto num = [&](double v) { return Num(v, separator); };
    switch (scheme) {
    case Scheme::S10:
        for (double a : axes[0]) rows.push_back({num(a), num(value({a}))});
        break;
    case Scheme::S11: {
        QStringList head{QString()};
        for (double b : axes[1]) head << num(b);
        rows.push_back(head);
        for (double a : axes[0]) {
            QStringList row{num(a)};
            for (double b : axes[1]) row << num(value({a, b}));
            rows.push_back(row);
        }
        break;
    }
    default: {
        // 2-0, 2-1, 2-2: a BB group of columns per BB node, B nodes within.
        const int lead = scheme == Scheme::S20 ? 0 : scheme == Scheme::S21 ? 1 : 2;
        const std::size_t bb = axes.size() - 2, b = axes.size() - 1;
        QStringList top, second;
        for (int i = 0; i < lead; ++i) top << QString(), second << QString();
        for (double outer : axes[bb]) {
            for (std::size_t j = 0; j < axes[b].size(); ++j) {
                top << (j == 0 ? num(outer) : QString());
                second << num(axes[b][j]);
            }
        }
        rows.push_back(top);
        rows.push_back(second);
        // The rows of values: one for 2-0, one per A node (per AA group) otherwise.
        std::vector<std::vector<double>> heads;  // the row arguments of each row
        if (lead == 0) heads.push_back({});
        if (lead == 1)
            for (double a : axes[0]) heads.push_back({a});
        if (lead == 2)
            for (double aa : axes[0])
                for (double a : axes[1]) heads.push_back({aa, a});
        for (std::size_t h = 0; h < heads.size(); ++h) {
            QStringList row;
            if (lead == 1) row << num(heads[h][0]);
            if (lead == 2)
                row << (h % axes[1].size() == 0 ? num(heads[h][0]) : QString()) << num(heads[h][1]);
            for (double outer : axes[bb])
                for (double inner : axes[b]) {
                    std::vector<double> at = heads[h];
                    at.push_back(outer);
                    at.push_back(inner);
                    row << num(value(at));
                }
            rows.push_back(row);
        }
        break;
    }
    }
    QString text;
    for (const QStringList& row : rows) text += row.join(u'\t') + u'\n';
    return text;
}

// n nodes 1, 2, ..., n (reversed when descending), for each of the scheme's arguments.
inline Axes EvenAxes(tarnela::Scheme scheme, int n, bool descending = false)
{
    const std::size_t count = static_cast<std::size_t>(std::count_if(
        tarnela::GetScheme(scheme).operands.begin(), tarnela::GetScheme(scheme).operands.end(),
        [](std::string_view op) { return op == "AA" || op == "A" || op == "BB" || op == "B"; }));
    std::vector<double> nodes;
    for (int i = 1; i <= n; ++i) nodes.push_back(descending ? n + 1 - i : i);
    return Axes(count, nodes);
}

}  // namespace guitest
