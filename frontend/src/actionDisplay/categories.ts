import { messages, t as globalT, type MessageValue } from '@/i18n'
import type { Translate } from './types'

const CATEGORY_TABLE: [string, string[]][] = [
  ['radialMenu.mouseActions.click', ['left-click', 'right-click', 'double-click', 'click']],
  ['radialMenu.mouseActions.movement', ['drag-drop', 'move-mouse']],
  ['radialMenu.mouseActions.special', ['scroll', 'wheel-up', 'wheel-down']],
  ['radialMenu.mouseActions.advanced', ['conditional-click', 'smart-click']],
  ['radialMenu.simpleKeyboard.key', ['key', 'press-key', 'hold-key', 'release-key', 'key-category']],
  ['radialMenu.simpleKeyboard.combination', ['ctrl-c', 'ctrl-v', 'ctrl-z', 'ctrl-s']],
  ['radialMenu.keyboardShortcuts.customShortcut', ['alt-tab', 'shortcut', 'custom-shortcut']],
  ['radialMenu.simpleKeyboard.text', ['text', 'type-text', 'text-category']],
  ['radialMenu.keyboardShortcuts.launchApp', ['open-app', 'launch-app']],
  ['radialMenu.runMacro.title', ['run-macro']],
  ['radialMenu.systemWindows.commands', ['shutdown', 'restart', 'sleep', 'commands-category']],
  ['radialMenu.systemWindows.settings', ['settings-category']],
  [
    'radialMenu.systemWindows.window',
    [
      'window-actions-category',
      'window-size',
      'window-layers',
      'window-positioning',
      'maximize',
      'minimize',
      'restore',
      'reduce',
      'bringToFront',
      'sendToBack',
      'move',
      'anchor',
      'align',
    ],
  ],
  ['radialMenu.systemWindows.systemNavigation', ['system-navigation-category']],
  ['radialMenu.mediaCapture.screenCapture', ['screenshot', 'screen-record', 'area-capture', 'screenshot-category']],
  ['radialMenu.mediaCapture.ocr', ['ocr-text', 'ocr-category']],
  ['radialMenu.mediaCapture.imageRecognition', ['image-recognition-category']],
  ['radialMenu.filesClipboard.notification', ['notification', 'show-message', 'notification-category']],
  ['radialMenu.filesClipboard.playSound', ['play-sound-category']],
  ['radialMenu.conditions.if', ['if-element-exists', 'if-color-detected', 'if-text-found', 'if-category']],
  ['radialMenu.conditions.loop', ['loop', 'repeat', 'loop-category']],
  ['radialMenu.conditions.while', ['while-category']],
  ['radialMenu.conditions.pause', ['wait', 'pause-delay', 'wait-element', 'wait-time', 'pause-category']],
  ['radialMenu.misc.variables', ['variable', 'set-variable', 'get-variable', 'variables-category']],
  ['radialMenu.misc.compareVariable', ['compare_variable']],
  ['radialMenu.systemConditions.compareBattery', ['compare_system']],
  ['radialMenu.systemConditions.compareWindowActive', ['compare_window_app']],
  ['radialMenu.systemConditions.compareMousePosition', ['compare_screen_detection']],
  ['common.categories.files', ['open-file', 'save-file', 'create-folder']],
  ['common.categories.scripts', ['script-py', 'script-js', 'script-ps']],
]

/** The single comparison conditions, by the name their label and type share. */
export const SINGLE_COMPARISONS = [
  'compareSystemVolume',
  'compareMousePosition',
  'comparePixelColor',
  'compareWindowActive',
  'compareKeyPressed',
  'compareImagePresent',
  'compareWindowExists',
  'compareProcessRunning',
  'compareClipboard',
  'compareFileExists',
  'compareDatetime',
  'compareInternetConnected',
  'compareAudioMuted',
  'compareBattery',
] as const

export function comparisonType(name: string): string {
  return name.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`)
}

const LABEL_BY_TYPE = new Map<string, string>()
for (const [label, types] of CATEGORY_TABLE) for (const type of types) LABEL_BY_TYPE.set(type, label)
for (const name of SINGLE_COMPARISONS) LABEL_BY_TYPE.set(comparisonType(name), `radialMenu.systemConditions.${name}`)

export const OTHER_CATEGORY_KEY = 'common.categories.other'

/** The catalogue key of a type's category label. */
export function getCategoryLabelKey(type: string): string {
  return LABEL_BY_TYPE.get(type) ?? OTHER_CATEGORY_KEY
}

/** A type's category label in the page language. */
export function getCategoryLabel(type: string, translate: Translate = globalT): string {
  return translate(getCategoryLabelKey(type))
}
export const getActionCategoryLabel = getCategoryLabel

const BADGE_BY_KEY: [string[], string][] = [
  [
    [
      'radialMenu.mouseActions.click',
      'radialMenu.mouseActions.movement',
      'radialMenu.mouseActions.special',
      'radialMenu.mouseActions.advanced',
    ],
    'badge-blue',
  ],
  [
    ['radialMenu.simpleKeyboard.key', 'radialMenu.simpleKeyboard.combination', 'radialMenu.simpleKeyboard.text'],
    'badge-green',
  ],
  [['radialMenu.keyboardShortcuts.launchApp'], 'badge-orange'],
  [
    [
      'radialMenu.systemWindows.commands',
      'radialMenu.systemWindows.settings',
      'radialMenu.systemWindows.window',
      'radialMenu.systemWindows.systemNavigation',
    ],
    'badge-grey',
  ],
  [
    [
      'radialMenu.conditions.if',
      'radialMenu.conditions.loop',
      'radialMenu.conditions.while',
      'radialMenu.conditions.pause',
    ],
    'badge-yellow',
  ],
  [
    ['common.categories.scripts', 'radialMenu.filesClipboard.notification', 'radialMenu.filesClipboard.playSound'],
    'badge-red',
  ],
  [
    [
      'radialMenu.mediaCapture.screenCapture',
      'radialMenu.mediaCapture.ocr',
      'radialMenu.mediaCapture.imageRecognition',
    ],
    'badge-purple',
  ],
  [['radialMenu.misc.variables'], 'badge-teal'],
  [['common.categories.files'], 'badge-slate'],
]

/**
 * The badge colour class of a category label. The label may be given as its
 * catalogue key or as the text in either language, since stored actions carry
 * the text of the language they were added in.
 */
export function getCategoryTypeClass(label: string, translate: Translate = globalT): string {
  for (const [keys, cls] of BADGE_BY_KEY) {
    for (const key of keys) {
      if (label === key || label === translate(key) || Object.keys(messages).some((l) => textIn(l, key) === label)) {
        return cls
      }
    }
  }
  return 'badge-grey'
}

function textIn(locale: string, key: string): string | undefined {
  let node: MessageValue | undefined = messages[locale]
  for (const part of key.split('.')) {
    if (typeof node !== 'object' || node === null || Array.isArray(node)) return undefined
    node = node[part]
  }
  return typeof node === 'string' ? node : undefined
}
