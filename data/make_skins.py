#!/usr/bin/env python3
"""Writes the shipped skins (Qt style sheets) into Halvik/SkinH from one template and a
palette per skin. Edit the palettes or the template here, then run this script."""
from pathlib import Path

TEMPLATE = """/* Corvalen skin: {title} */
QWidget {{
    background-color: {window};
    color: {text};
}}
QGroupBox {{
    background-color: {panel};
    border: 1px solid {border};
    border-radius: 6px;
    margin-top: 12px;
    padding-top: 4px;
}}
QGroupBox::title {{
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0 4px;
    color: {accent};
    background-color: transparent;
}}
QLabel, QCheckBox {{
    background-color: transparent;
}}
QCheckBox::indicator {{
    width: 12px;
    height: 12px;
    border: 1px solid {border};
    border-radius: 3px;
    background-color: {input};
}}
QCheckBox::indicator:checked {{
    background-color: {accent};
    border-color: {accent};
}}
QPushButton {{
    background-color: {button};
    color: {buttonText};
    border: 1px solid {buttonBorder};
    border-radius: 5px;
    padding: 2px 3px;
}}
QPushButton:hover {{
    background-color: {buttonHover};
}}
QPushButton:pressed {{
    background-color: {buttonPressed};
}}
QPushButton:disabled {{
    background-color: {disabled};
    color: {disabledText};
    border-color: {disabled};
}}
QLineEdit, QComboBox, QPlainTextEdit, QListWidget {{
    background-color: {input};
    color: {text};
    border: 1px solid {border};
    border-radius: 4px;
    selection-background-color: {accent};
    selection-color: {selectionText};
}}
QComboBox QAbstractItemView {{
    background-color: {input};
    color: {text};
    selection-background-color: {accent};
    selection-color: {selectionText};
}}
QListWidget::item:hover {{
    background-color: {hover};
    color: {text};
}}
QListWidget::item:selected, QListWidget::item:selected:hover {{
    background-color: {accent};
    color: {selectionText};
}}
QMenuBar {{
    background-color: {panel};
    color: {text};
}}
QMenuBar::item:selected, QMenu::item:selected {{
    background-color: {accent};
    color: {selectionText};
}}
QMenu {{
    background-color: {input};
    color: {text};
    border: 1px solid {border};
}}
QScrollBar:vertical {{
    background: {panel};
    width: 12px;
    margin: 0;
}}
QScrollBar::handle:vertical {{
    background: {border};
    border-radius: 5px;
    min-height: 24px;
}}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {{
    height: 0;
}}
QProgressBar {{
    border: 1px solid {border};
    border-radius: 4px;
    background: {input};
    text-align: center;
}}
QProgressBar::chunk {{
    background-color: {accent};
}}
"""

SKINS = {
    "简约白": dict(title="简约白（浅色）", window="#f5f6f8", panel="#ffffff", border="#c4c9d0", text="#222222",
                accent="#3b7ddd", selectionText="#ffffff", button="#ffffff", buttonText="#222222",
                buttonBorder="#c4c9d0", buttonHover="#eef3fb", buttonPressed="#dde7f7", disabled="#eceef1",
                disabledText="#9aa0a6", input="#ffffff", hover="#eef3fb"),
    "暗夜黑": dict(title="暗夜黑（深色）", window="#1e1f22", panel="#2b2d31", border="#50545c", text="#e6e6e6",
                accent="#5e9cff", selectionText="#ffffff", button="#3a3d43", buttonText="#f0f0f0",
                buttonBorder="#50545c", buttonHover="#464a52", buttonPressed="#54596a", disabled="#2f3136",
                disabledText="#6b6f76", input="#232428", hover="#34373d"),
    "清新蓝": dict(title="清新蓝", window="#e8f2fb", panel="#f7fbff", border="#9cc3e6", text="#12324f",
                accent="#1f78c8", selectionText="#ffffff", button="#2d8be0", buttonText="#ffffff",
                buttonBorder="#1f78c8", buttonHover="#4a9ee8", buttonPressed="#1a65aa", disabled="#c9dcee",
                disabledText="#7d98b3", input="#ffffff", hover="#dcecfa"),
    "森林绿": dict(title="森林绿", window="#eaf4ec", panel="#f6fbf7", border="#9fcbab", text="#1d3b25",
                accent="#2e8b57", selectionText="#ffffff", button="#3a9d66", buttonText="#ffffff",
                buttonBorder="#2e8b57", buttonHover="#4cb078", buttonPressed="#277548", disabled="#cfe3d4",
                disabledText="#7f9e87", input="#ffffff", hover="#dff0e3"),
    "樱花粉": dict(title="樱花粉", window="#fcf0f4", panel="#fff8fa", border="#f0b8cb", text="#4a2432",
                accent="#d9578a", selectionText="#ffffff", button="#e56b9a", buttonText="#ffffff",
                buttonBorder="#d9578a", buttonHover="#ec86ad", buttonPressed="#c64a7a", disabled="#f3d6e0",
                disabledText="#b08a97", input="#ffffff", hover="#fbe3ec"),
}

if __name__ == "__main__":
    folder = Path(__file__).resolve().parent / "Halvik" / "SkinH"
    folder.mkdir(parents=True, exist_ok=True)
    for name, palette in SKINS.items():
        folder.joinpath(name + ".qss").write_text(TEMPLATE.format(**palette), encoding="utf-8")
