#include "show/CRVNShowViewController.h"

#include "content/QMDataMediator.h"

CRVNShowViewController::CRVNShowViewController()
    : CRVNShowViewController(QMDataMediator::sharedMediator().currentSelectedContent())
{
}

CRVNShowViewController::CRVNShowViewController(std::shared_ptr<QMContent> content)
    : m_content(std::move(content))
{
}
