// The circular action catalogue: seven entries on the first ring, five of
// which open a second ring whose leaves are the editor types inserted.
import type { Component } from 'vue'
import {
  IconAdjustmentsHorizontal,
  IconAppWindow,
  IconArrowsMove,
  IconBell,
  IconClick,
  IconCommand,
  IconCompass,
  IconKeyboard,
  IconMouse,
  IconPhotoSearch,
  IconPlayerPlay,
  IconRocket,
  IconScreenShare,
  IconScreenshot,
  IconSettings,
  IconTerminal2,
  IconTextScan2,
  IconTypography,
  IconVolume,
  IconWindow,
} from '@tabler/icons-vue'

export interface CatalogueEntry {
  /** The editor type inserted for a leaf, the entry's own key otherwise. */
  action: string
  /** Catalogue key of the label. */
  label: string
  icon?: Component
  disabled?: boolean
  subItems?: CatalogueEntry[]
}

const leaf = (action: string, label: string, icon: Component, disabled = false): CatalogueEntry =>
  disabled ? { action, label, icon, disabled } : { action, label, icon }

export function buildActionCatalogue(): CatalogueEntry[] {
  return [
    {
      action: 'mouse-actions',
      label: 'radialMenu.mouseActions.title',
      icon: IconMouse,
      subItems: [
        leaf('left-click', 'radialMenu.mouseActions.click', IconClick),
        leaf('drag-drop', 'radialMenu.mouseActions.movement', IconArrowsMove),
        leaf('conditional-click', 'radialMenu.mouseActions.advanced', IconAdjustmentsHorizontal),
      ],
    },
    {
      action: 'simple-keyboard',
      label: 'radialMenu.simpleKeyboard.title',
      icon: IconKeyboard,
      subItems: [
        leaf('key-category', 'radialMenu.simpleKeyboard.key', IconCommand),
        leaf('text-category', 'radialMenu.simpleKeyboard.text', IconTypography),
      ],
    },
    {
      action: 'media-capture',
      label: 'radialMenu.mediaCapture.title',
      icon: IconScreenShare,
      subItems: [
        leaf('screenshot-category', 'radialMenu.mediaCapture.screenCapture', IconScreenshot),
        leaf('ocr-category', 'radialMenu.mediaCapture.ocr', IconTextScan2, true),
        leaf('image-recognition-category', 'radialMenu.mediaCapture.imageRecognition', IconPhotoSearch, true),
      ],
    },
    {
      action: 'system-windows',
      label: 'radialMenu.systemWindows.title',
      icon: IconSettings,
      subItems: [
        leaf('commands-category', 'radialMenu.systemWindows.commands', IconTerminal2),
        leaf('settings-category', 'radialMenu.systemWindows.settings', IconVolume),
        leaf('window-actions-category', 'radialMenu.systemWindows.window', IconWindow),
        leaf('system-navigation-category', 'radialMenu.systemWindows.systemNavigation', IconCompass),
      ],
    },
    {
      action: 'keyboard-shortcuts',
      label: 'radialMenu.keyboardShortcuts.title',
      icon: IconAppWindow,
      subItems: [leaf('launch-app', 'radialMenu.keyboardShortcuts.launchApp', IconRocket)],
    },
    {
      action: 'files-clipboard',
      label: 'radialMenu.filesClipboard.title',
      icon: IconBell,
      subItems: [
        leaf('notification-category', 'radialMenu.filesClipboard.notification', IconBell),
        leaf('play-sound-category', 'radialMenu.filesClipboard.playSound', IconVolume),
      ],
    },
    { action: 'run-macro', label: 'radialMenu.runMacro.title', icon: IconPlayerPlay },
  ]
}
