#pragma once

class Form1;

// Installing a library folder from disk, chosen through its ".xml" file.
class LocalInstall
{
public:
    explicit LocalInstall(Form1& form) : m_form(form) {}

    void Command14_Click();

private:
    Form1& m_form;
};
