#!/usr/bin/env python3
"""The layering check on a small tree of its own: the window system's rules (who may include
host/ui and host/qtdraw, the Qt-free headers, what host/uicore and host/qtdraw may include, the
viewer's model that reaches neither Qt nor host/ui) and the browsers above the view engine and
the rest of browser/core, each caught where they are broken, and nothing reported where they
hold."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layering.py")

# path -> (includes, the problem expected on its first include or None when it is allowed)
TREE = {
    "browser/view/Paint.cpp": (['"host/qtdraw/HostCanvas.h"', '"host/qtdraw/HostTextLayout.h"'],
                               None),
    "browser/view/Image.cpp": (['"host/qtdraw/HostPixmapImage.h"'],
                               "browser/view includes only the Qt-free headers of host/qtdraw"),
    "browser/core/Measure.cpp": (['"host/qtdraw/HostFont.h"'],
                                 "below the GUI only browser/view includes host/qtdraw"),
    "host/registry/Store.cpp": (['"host/qtdraw/HostSysColor.h"'],
                                "below the GUI only browser/view includes host/qtdraw"),
    "framework/Pump.cpp": (['"host/uicore/HostUiWait.h"'], None),
    "framework/Window.cpp": (['"host/ui/HostWindow.h"'], "only the GUI subsystems include host/ui"),
    "browser/view/Frame.cpp": (['"host/ui/HostWindow.h"'],
                               "only the GUI subsystems include host/ui"),
    "host/uicore/Queue.cpp": (['"platform/XpThreadChecker.h"'],
                              'host/uicore may not include "platform/XpThreadChecker.h"'),
    "host/uicore/Loop.cpp": (["<QObject>"], "Qt header <QObject> below the GUI layers"),
    "host/uicore/Names.cpp": (['"host/uicore/HostMessage.h"'], None),
    "host/qtdraw/HostCanvas.h": (["<QPainter>"], "Qt header <QPainter> in a Qt-free header"),
    "host/qtdraw/HostFont.h": (['"host/qtdraw/HostPixmapImage.h"'],
                               'a Qt-free header includes "host/qtdraw/HostPixmapImage.h"'),
    "host/qtdraw/HostTextLayout.h": (['"host/qtdraw/HostFont.h"'], None),
    "host/qtdraw/Draw.cpp": (['"platform/XpRectTemplate.h"', '"imaging/XpPixmap.h"',
                              '"host/uicore/HostGeometry.h"', "<QImage>"], None),
    "host/qtdraw/Bus.cpp": (['"framework/XfView.h"'],
                            'host/qtdraw may not include "framework/XfView.h"'),
    "host/qtdraw/Settings.cpp": (['"host/registry/HostRegistryStore.h"'],
                                 'host/qtdraw may not include "host/registry/HostRegistryStore.h"'),
    "viewer/ui/Window.cpp": (['"host/ui/HostWindow.h"', '"host/qtdraw/HostPixmapImage.h"',
                              "<QWidget>"], None),
    "viewer/Controller.cpp": (['"host/ui/HostWindow.h"'],
                              "the viewer's model includes no host/ui (only viewer/ui does)"),
    "viewer/Keeper.h": (["<QImage>"], "Qt header <QImage> in the viewer's model (only viewer/ui)"),
    "viewer/tests/Thread.cpp": (["<QThread>"],
                                "Qt header <QThread> in the viewer's model (only viewer/ui)"),
    "viewer/Host.cpp": (['"framework/XfNotification.h"', '"plugins/filters/FxBase.h"'], None),
    "framework/Gui.cpp": (["<QImage>"], "Qt header <QImage> below the GUI layers"),
    "app/Frame.cpp": (['"host/ui/HostWindow.h"', '"framework/XfView.h"'], None),
    "app/Main.cpp": (["<QApplication>"], "Qt header <QApplication> in app: Qt only through host/ui"),
    "ui/Dialog.cpp": (["<QDialog>"], "ui reaches Qt only through host/ui"),
    "output/gui/Dialog.cpp": (["<QDialog>"], "output reaches Qt only through host/"),
    "output/Stamp.cpp": (['"host/qtdraw/HostCanvas.h"'], None),
    "output/tests/Shot.cpp": (["<QImage>"], None),
    "output/Printer.cpp": (['"host/print/HostPrintSpooler.h"', '"host/ui/HostDialog.h"'], None),
    "contentdb/Print.cpp": (['"host/print/HostPrintSpooler.h"'],
                            "only the GUI subsystems include host/print"),
    "host/print/HostPrintSpooler.h": (["<QPrinter>"], "Qt header <QPrinter> in a Qt-free header"),
    "host/print/Cups.cpp": (['"host/ui/HostDialog.h"', "<QPrinterInfo>"], None),
    "ui/Box.cpp": (['"host/ui/HostDialog.h"', '"host/qtdraw/HostFont.h"'], None),
    "ui/tests/Grab.cpp": (["<QImage>", '"host/ui/testing/HostTestDriver.h"'], None),
    "browser/view/tests/Sheet.cpp": (['"host/qtdraw/HostDrawTesting.h"', '"testing/Fixture.h"'],
                                     None),
    "host/qtdraw/bench/Frame.cpp": (['"browser/view/BbUIDrawVisitor.h"',
                                     '"host/qtdraw/HostPixmapImage.h"', "<QPainter>"], None),
    "host/qtdraw/bench/Window.cpp": (['"host/ui/HostWindow.h"'],
                                     "only the GUI subsystems include host/ui"),
    # The browsers stand on the view engine; the rest of browser/core stands below it.
    "browser/core/browsers/Sorter.cpp": (['"browser/view/BbUIObjectGroup.h"',
                                          '"browser/core/BbContents.h"'], None),
    "browser/core/Reader.cpp": (['"browser/view/BbUIObject.h"'],
                                'browser/core may not include "browser/view/BbUIObject.h"'),
    # The view engine reaches the browsers only through its own interfaces; its test programs
    # and benchmarks, which run its views with the real browsers, stand above both.
    "browser/view/Pane.cpp": (['"browser/core/browsers/BbBrowser.h"'],
                              'browser/view may not include "browser/core/browsers/BbBrowser.h"'),
    "browser/core/Manager.cpp": (['"browser/core/browsers/BbUIObjectSorter.h"'],
                                 'browser/core may not include '
                                 '"browser/core/browsers/BbUIObjectSorter.h"'),
    "browser/view/tests/Pane.cpp": (['"browser/core/browsers/BbBrowser.h"',
                                     '"browser/view/BbUIView.h"'], None),
    "browser/view/bench/Sort.cpp": (['"browser/core/browsers/BbUIObjectSorter.h"'], None),
    "browser/core/browsers/Browser.cpp": (['"browser/core/browsers/BbBrowser.h"',
                                           '"browser/view/IBbUIBrowser.h"'], None),
}


class LayeringRules(unittest.TestCase):
    def test_each_rule_is_caught_where_it_is_broken_and_only_there(self):
        with tempfile.TemporaryDirectory() as root:
            for path, (includes, _) in TREE.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write("".join(f"#include {inc}\n" for inc in includes))
            run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stdout)
            problems = [line for line in run.stdout.splitlines() if not line.startswith("layering:")]
            for path, (_, why) in TREE.items():
                mine = [p for p in problems if p.startswith(path + ":")]
                if why is None:
                    self.assertEqual(mine, [], path)
                else:
                    self.assertEqual(len(mine), 1, f"{path}: {mine}")
                    self.assertTrue(mine[0].startswith(path + ":1: "), mine[0])
                    self.assertIn(why, mine[0])
            self.assertEqual(len(problems), sum(1 for _, why in TREE.values() if why))

    def test_a_tree_that_keeps_the_rules_is_clean(self):
        with tempfile.TemporaryDirectory() as root:
            for path, (includes, why) in TREE.items():
                if why is None:
                    full = os.path.join(root, path)
                    os.makedirs(os.path.dirname(full), exist_ok=True)
                    with open(full, "w", encoding="utf-8") as f:
                        f.write("".join(f"#include {inc}\n" for inc in includes))
            run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout)
            self.assertEqual(run.stdout.strip(), "layering: clean")


if __name__ == "__main__":
    unittest.main()
