/*
 * Gives the share sheet the rotation and status-bar policy of the full-screen screens by calling
 * CRVNAnimatableViewController's static functions.
 */
#include "home/CRVNCustomActivityViewController.h"

#include "home/CRVNAnimatableViewController.h"

uint32_t CRVNCustomActivityViewController::supportedInterfaceOrientations() const
{
    return CRVNAnimatableViewController::supportedInterfaceOrientationsOfScreens();
}

bool CRVNCustomActivityViewController::prefersStatusBarHidden() const { return CRVNAnimatableViewController::screensPreferStatusBarHidden(); }
