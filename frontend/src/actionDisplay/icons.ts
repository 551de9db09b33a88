import type { Component } from 'vue'
import {
  IconAdjustments,
  IconAppWindow,
  IconArrowsExchange,
  IconArrowsMove,
  IconBattery,
  IconBell,
  IconClick,
  IconCursorText,
  IconEqual,
  IconGitBranch,
  IconKeyboard,
  IconPhotoSearch,
  IconPlayerPlay,
  IconPlayerStop,
  IconPointer,
  IconRefresh,
  IconRepeat,
  IconRocket,
  IconScan,
  IconScreenshot,
  IconTerminal2,
  IconVolume,
  IconWand,
} from '@tabler/icons-vue'
import { getCategoryLabelKey, SINGLE_COMPARISONS, comparisonType } from './categories'

export interface ActionIcon {
  icon: Component
  /** A theme colour name; the row draws it through the `icon-bg-<colour>` class. */
  color: string
}

const LOGIC_ICONS: Record<string, ActionIcon> = {
  if: { icon: IconGitBranch, color: 'primary' },
  loop: { icon: IconRepeat, color: 'primary' },
  while: { icon: IconRefresh, color: 'primary' },
  stop: { icon: IconPlayerStop, color: 'red' },
  compare_system: { icon: IconBattery, color: 'light-green' },
  compare_window_app: { icon: IconAppWindow, color: 'orange' },
  compare_screen_detection: { icon: IconPointer, color: 'teal' },
}
for (const name of SINGLE_COMPARISONS) LOGIC_ICONS[comparisonType(name)] = { icon: IconEqual, color: 'teal' }

// Types that are themselves a top-level entry of the action catalogue.
const ENTRY_ICONS: Record<string, Component> = {
  'run-macro': IconPlayerPlay,
}

// The icon of the catalogue sub-entry that carries each category label.
const LABEL_ICONS: Record<string, Component> = {
  'radialMenu.mouseActions.click': IconClick,
  'radialMenu.mouseActions.movement': IconArrowsMove,
  'radialMenu.mouseActions.advanced': IconWand,
  'radialMenu.simpleKeyboard.key': IconKeyboard,
  'radialMenu.simpleKeyboard.text': IconCursorText,
  'radialMenu.keyboardShortcuts.launchApp': IconRocket,
  'radialMenu.systemWindows.commands': IconTerminal2,
  'radialMenu.systemWindows.settings': IconAdjustments,
  'radialMenu.systemWindows.window': IconAppWindow,
  'radialMenu.systemWindows.systemNavigation': IconArrowsExchange,
  'radialMenu.mediaCapture.screenCapture': IconScreenshot,
  'radialMenu.mediaCapture.ocr': IconScan,
  'radialMenu.mediaCapture.imageRecognition': IconPhotoSearch,
  'radialMenu.filesClipboard.notification': IconBell,
  'radialMenu.filesClipboard.playSound': IconVolume,
}

const MOUSE = [
  'radialMenu.mouseActions.click',
  'radialMenu.mouseActions.movement',
  'radialMenu.mouseActions.special',
  'radialMenu.mouseActions.advanced',
]

function labelColour(key: string): string {
  if (MOUSE.includes(key)) return 'dark-blue'
  if (key === 'radialMenu.simpleKeyboard.key' || key === 'radialMenu.simpleKeyboard.text') return 'cyan'
  if (key === 'radialMenu.keyboardShortcuts.launchApp') return 'green'
  if (key === 'radialMenu.runMacro.title') return 'violet'
  if (key.startsWith('radialMenu.systemWindows.')) return 'orange'
  if (key.startsWith('radialMenu.mediaCapture.')) return 'emerald'
  if (key === 'radialMenu.filesClipboard.notification' || key === 'radialMenu.filesClipboard.playSound') return 'pink'
  if (key.startsWith('radialMenu.conditions.')) return 'primary'
  if (key === 'radialMenu.misc.variables' || key === 'radialMenu.misc.compareVariable') return 'teal'
  return 'grey'
}

/** The icon of a type on its colour, or null when the type has none (the row then shows the category badge). */
export function getActionIcon(type: string): ActionIcon | null {
  const logic = LOGIC_ICONS[type]
  if (logic) return logic
  const key = getCategoryLabelKey(type)
  const icon = ENTRY_ICONS[type] ?? LABEL_ICONS[key]
  return icon ? { icon, color: labelColour(key) } : null
}
