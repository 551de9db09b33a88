import { t as globalT, te } from '@/i18n'
import type { DisplayAction, Translate } from './types'
import { getCategoryLabelKey } from './categories'

const KEYBOARD_TYPES = new Set([
  'key',
  'press-key',
  'hold-key',
  'release-key',
  'key-category',
  'ctrl-c',
  'ctrl-v',
  'ctrl-z',
  'ctrl-s',
  'alt-tab',
  'shortcut',
  'custom-shortcut',
])
const TEXT_TYPES = new Set(['text', 'type-text', 'text-category'])
const CAPTURE_TYPES = new Set(['screenshot', 'screen-record', 'area-capture', 'screenshot-category'])
const SYSTEM_TYPES = new Set([
  'shutdown',
  'restart',
  'sleep',
  'commands-category',
  'settings-category',
  'system-navigation-category',
])
const WINDOW_TYPES = new Set([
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
])
const NOTIFICATION_TYPES = new Set(['notification', 'show-message', 'notification-category', 'notification_category'])
const SOUND_TYPES = new Set(['play-sound-category', 'play_sound_category'])

const isSet = (v: unknown) => v !== undefined && v !== null && v !== ''
const text = (v: unknown) => (v === undefined || v === null ? '' : String(v))
const capitalise = (s: string) => (s ? s.charAt(0).toUpperCase() + s.slice(1) : s)

function buttonName(button: unknown, tr: Translate): string {
  if (button === 'right') return tr('editors.mouseClick.rightButtonName')
  if (button === 'middle') return tr('editors.mouseClick.middleButtonName')
  return tr('editors.mouseClick.leftButtonName')
}

function clickDescription(p: Record<string, unknown>, tr: Translate): string | null {
  if (!isSet(p.button) || !isSet(p.clickType) || !isSet(p.clickPhase)) return null
  const name = buttonName(p.button, tr)
  if (p.clickPhase === 'down') return capitalise(`${tr('editors.mouseClick.pressName')} ${name}`)
  if (p.clickPhase === 'up') return capitalise(`${tr('editors.mouseClick.releaseName')} ${name}`)
  if (p.clickType === 'double') return capitalise(`${tr('editors.mouseClick.double')} ${name}`)
  return capitalise(name)
}

function operator(name: unknown, tr: Translate): string {
  return tr(`graphEditor.logic.operators.${isSet(name) ? String(name) : 'equals'}`)
}

function join(parts: unknown[]): string {
  return parts
    .map(text)
    .filter((s) => s !== '')
    .join(' ')
}

function comparisonKind(type: string, p: Record<string, unknown>): string | null {
  const name = type.replace(/-/g, '_')
  if (!name.startsWith('compare_')) return null
  const mode = isSet(p.mode) ? String(p.mode) : null
  switch (name) {
    case 'compare_system':
      return mode ?? 'volume'
    case 'compare_window_app':
      return mode ?? 'active'
    case 'compare_screen_detection':
      return mode ?? 'mouse'
    case 'compare_variable':
      return 'variable'
    case 'compare_system_volume':
      return 'volume'
    case 'compare_mouse_position':
      return 'mouse'
    case 'compare_pixel_color':
      return 'pixel'
    case 'compare_window_active':
      return 'active'
    case 'compare_key_pressed':
      return 'key'
    case 'compare_image_present':
      return 'image'
    case 'compare_window_exists':
      return 'exists'
    case 'compare_process_running':
      return 'process'
    case 'compare_clipboard':
      return 'clipboard'
    case 'compare_file_exists':
      return 'file'
    case 'compare_datetime':
      return 'datetime'
    case 'compare_internet_connected':
      return 'internet'
    case 'compare_audio_muted':
      return 'muted'
    case 'compare_battery':
      return 'battery'
    default:
      return null
  }
}

function applicationName(p: Record<string, unknown>): string {
  const app = p.selectedApplication as Record<string, unknown> | undefined
  if (app && typeof app === 'object') {
    return text(app.name ?? app.processName ?? app.process_name ?? app.title)
  }
  return text(p.processName ?? p.windowTitle)
}

function comparisonFormula(kind: string, p: Record<string, unknown>, tr: Translate): string {
  switch (kind) {
    case 'variable':
      return join([p.variableId, operator(p.operator, tr), p.value])
    case 'volume':
      return join([operator(p.operator, tr), isSet(p.value) ? p.value : 50])
    case 'mouse': {
      const parts: string[] = []
      if (p.checkX) parts.push(join(['X', operator(p.operatorX, tr), p.valueX ?? 0]))
      if (p.checkY) parts.push(join(['Y', operator(p.operatorY, tr), p.valueY ?? 0]))
      return parts.join(', ')
    }
    case 'pixel':
      return `(${text(p.x ?? 0)}, ${text(p.y ?? 0)}) RGB (${text(p.r ?? 0)}, ${text(p.g ?? 0)}, ${text(p.b ?? 0)})`
    case 'active':
    case 'process':
      return applicationName(p)
    case 'key':
      return text(p.combination)
    case 'image': {
      const file = p.selectedImage as Record<string, unknown> | undefined
      if (file && isSet(file.name)) return text(file.name)
      const area = (p.capturedImage as Record<string, unknown> | undefined)?.area as Record<string, unknown> | undefined
      return area ? `${text(area.width)}×${text(area.height)}px` : ''
    }
    case 'exists':
      return text(p.titleContains)
    case 'clipboard':
      return p.clipboardMode === 'contains'
        ? join([operator(p.operator, tr), p.value])
        : tr('editors.compareClipboard.modeNotEmpty')
    case 'file':
      return text(p.path)
    case 'datetime':
      return p.datetimeMode === 'weekday'
        ? `${Array.isArray(p.days) ? p.days.length : 0}j`
        : join([operator(p.operator, tr), p.value ?? 0, 'h'])
    case 'battery':
      return p.batteryMode === 'percentage'
        ? `${join([operator(p.operator, tr), isSet(p.value) ? p.value : 50])}%`
        : tr(p.onAcPower === false ? 'editors.compareBattery.batteryPower' : 'editors.compareBattery.acPower')
    default:
      return ''
  }
}

/** The one-line text a collapsed row shows for its action. */
export function getActionDescription(action: DisplayAction, translate: Translate = globalT): string {
  const tr = translate
  const p = action.parameters ?? {}
  const type = action.type
  const notDefined = tr('editors.common.notDefined')
  const own = isSet(action.description) ? String(action.description) : ''

  if (type === 'left-click' || type === 'right-click' || type === 'middle-click') {
    return clickDescription(p, tr) ?? notDefined
  }
  if (type === 'drag-drop' || type === 'move-mouse') {
    if (!isSet(p.movementType)) return notDefined
    return tr(
      p.movementType === 'relative'
        ? 'editors.mouseMovement.relativePosition'
        : 'editors.mouseMovement.absolutePosition',
    )
  }
  if (type === 'scroll' || type === 'wheel-up' || type === 'wheel-down') {
    if (!isSet(p.button)) return notDefined
    return tr(p.button === 'previous' ? 'editors.mouseClick.previousButton' : 'editors.mouseClick.nextButton')
  }
  if (type === 'conditional-click' || type === 'image-click' || type === 'text-click') {
    // The advanced click editor stores `advanced_type`; older records hold `advancedType`.
    const mode = isSet(p.advanced_type) ? p.advanced_type : p.advancedType
    if (!isSet(mode)) return notDefined
    return tr(mode === 'text' ? 'editors.mouseAdvanced.textRecognition' : 'editors.mouseAdvanced.imageRecognition')
  }
  if (KEYBOARD_TYPES.has(type)) {
    if (own) return own
    if (!isSet(p.inputType)) return notDefined
    return tr(p.inputType === 'combination' ? 'editors.keyboard.combination' : 'editors.keyboard.singleKey')
  }
  if (TEXT_TYPES.has(type)) {
    // One title whatever the text: a title that changed as a space is typed would flip under the user's eyes.
    const value = typeof p.text === 'string' ? p.text.trim() : ''
    if (!value && !isSet(p.speedType)) return notDefined
    return tr('editors.keyboardText.title')
  }
  if (CAPTURE_TYPES.has(type)) {
    if (p.captureType === 'area') return tr('editors.screenCapture.area')
    if (p.captureType === 'fullScreen') return tr('editors.screenCapture.fullScreen')
    return tr(getCategoryLabelKey(type))
  }
  if (SYSTEM_TYPES.has(type)) {
    if (own && own !== type) return own
    const entry = isSet(p.commandType)
      ? `editors.systemCommands.commands.${text(p.commandType)}`
      : isSet(p.navigationType)
        ? `editors.systemNavigation.types.${text(p.navigationType)}`
        : isSet(p.category) && type === 'settings-category'
          ? `editors.systemSettings.categories.${text(p.category)}`
          : null
    if (entry && te(entry)) return tr(entry)
    return notDefined
  }
  if (WINDOW_TYPES.has(type)) {
    const entry = `editors.systemActions.actions.${text(p.actionType)}`
    return isSet(p.actionType) && te(entry) ? tr(entry) : notDefined
  }
  if (type === 'launch-app' || type === 'application-launch') return tr('editors.applicationLaunch.defaultDescription')
  if (type === 'run-macro') return tr('editors.macroLaunch.macroLabel')
  if (NOTIFICATION_TYPES.has(type)) return tr('editors.notification.defaultDescription')
  if (SOUND_TYPES.has(type)) {
    if (own) return own
    const sound = text(p.selectedSound)
    if (!sound) return notDefined
    const key = `editors.notification.sounds.${sound}`
    return te(key) ? tr(key) : sound
  }
  const kind = comparisonKind(type, p)
  if (kind) return comparisonFormula(kind, p, tr)
  return own || type
}
