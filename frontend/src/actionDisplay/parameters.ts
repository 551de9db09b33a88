import { t as globalT, te } from '@/i18n'
import type { Translate } from './types'

export interface ParameterChip {
  key: string
  value: string
}

type Params = Record<string, unknown>

const isSet = (v: unknown) => v !== undefined && v !== null && v !== ''
const text = (v: unknown) => (v === undefined || v === null ? '' : String(v))
const cut = (s: string, n: number) => (s.length > n ? `${s.slice(0, n)}...` : s)
const capitalise = (s: string) => (s ? s.charAt(0).toUpperCase() + s.slice(1) : s)
const num = (v: unknown, fallback: number) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN
  return Number.isFinite(n) ? n : fallback
}

// Parameter keys with a label of their own (`actionDisplay.parameterKeys.<key>`). A key without
// one is an internal name and never shows as a chip.
const KEY_LABELS = new Set([
  'delay',
  'fixedDelay',
  'delayType',
  'minDelay',
  'maxDelay',
  'x',
  'y',
  'positionX',
  'positionY',
  'randomOffsetX',
  'randomOffsetY',
  'randomOffsetEnabled',
  'button',
  'clickType',
  'clickPhase',
  'movementType',
  'behavior',
  'animation',
  'duration',
  'unit',
  'inputType',
  'pressType',
  'capturedKey',
  'capturedCombination',
  'text',
  'speedType',
  'speedLevel',
  'customDelay',
  'clearBefore',
  'pressEnter',
  'category',
  'commandType',
  'mode',
  'adjustValue',
  'fixedValue',
  'actionType',
  'windowTitle',
  'positionType',
  'anchor',
  'side',
  'navigationType',
  'direction',
  'count',
  'title',
  'messageText',
  'durationType',
  'selectedSound',
  'runAsAdmin',
  'applicationName',
  'captureType',
  'imageSelectionType',
  'recognitionMode',
  'confidence',
  'searchText',
  'modifiers',
  'variableId',
  'operator',
  'value',
  'iterations',
  'path',
])

const SYSTEM_COMMANDS = new Set(['shutdown', 'restart', 'logout', 'lock', 'sleepAction', 'hibernate'])

const HIDDEN = new Set([
  'repeatInfinite',
  'repeatDelayMode',
  'repeatDelayMs',
  'repeatDelayMinMs',
  'repeatDelayMaxMs',
  'macroId',
  'macro_id',
  '__veltoMacroCallStack',
  'selectedImage',
  'capturedImage',
  'dataUrl',
  'imagePath',
  'imageFile',
  'soundPath',
  'soundFile',
  'searchArea',
  'imageSearchArea',
  'textSearchArea',
  'area',
  'hwnd',
  'windowHandle',
  'processId',
  'pid',
  'minutes',
  'seconds',
  'selectedApplication',
  'templateImageData',
  'screenConfig',
])

export function translateParameterKey(key: string, translate: Translate = globalT): string {
  return capitalise(KEY_LABELS.has(key) ? translate(`actionDisplay.parameterKeys.${key}`) : key)
}

/** A parameter value as a chip shows it: choices by their editor texts where the catalogue has one. */
export function translateParameterValue(
  key: string,
  value: unknown,
  params: Params = {},
  translate: Translate = globalT,
): string {
  if (key === 'randomOffsetEnabled') return translate(value ? 'editors.common.enabled' : 'editors.common.disabled')
  if (Array.isArray(value)) return value.map((v) => text(v)).join(' + ')
  if (typeof value === 'boolean') return translate(value ? 'editors.common.yes' : 'editors.common.no')
  if (value !== null && typeof value === 'object') return ''
  const entry = `actionDisplay.values.${key}.${text(value)}`
  if (typeof value === 'string' && te(entry)) return translate(entry)
  void params
  return text(value)
}

const KEY_NAMES: Record<string, string> = {
  Control: 'actionDisplay.keys.control',
  ControlLeft: 'actionDisplay.keys.control',
  ControlRight: 'actionDisplay.keys.control',
  Alt: 'actionDisplay.keys.alt',
  AltLeft: 'actionDisplay.keys.alt',
  AltRight: 'actionDisplay.keys.alt',
  Shift: 'actionDisplay.keys.shift',
  ShiftLeft: 'actionDisplay.keys.shift',
  ShiftRight: 'actionDisplay.keys.shift',
  CapsLock: 'actionDisplay.keys.capsLock',
  Space: 'actionDisplay.keys.space',
  ArrowUp: 'actionDisplay.keys.arrowUp',
  ArrowDown: 'actionDisplay.keys.arrowDown',
  ArrowLeft: 'actionDisplay.keys.arrowLeft',
  ArrowRight: 'actionDisplay.keys.arrowRight',
  Enter: 'actionDisplay.keys.enter',
  Tab: 'actionDisplay.keys.tab',
  Escape: 'actionDisplay.keys.escape',
  Backspace: 'actionDisplay.keys.backspace',
  Delete: 'actionDisplay.keys.delete',
}

function isApple(): boolean {
  return typeof navigator !== 'undefined' && /Mac|iPhone|iPad/.test(navigator.platform ?? '')
}

/** A key identifier ("KeyA:a", "Control", "Digit1:1") as the user reads it. */
export function keyDisplayName(identifier: string, translate: Translate = globalT): string {
  const code = identifier.split(':')[0]
  if (KEY_NAMES[code]) return translate(KEY_NAMES[code])
  if (code === 'Meta' || code === 'MetaLeft' || code === 'MetaRight') {
    return translate(isApple() ? 'actionDisplay.keys.command' : 'actionDisplay.keys.windows')
  }
  return code
    .replace(/^Key/, '')
    .replace(/^Digit/, '')
    .toUpperCase()
}

function range(min: unknown, max: unknown, unit: string, dMin: number, dMax: number): string {
  return `${num(min, dMin)}-${num(max, dMax)}${unit}`
}

function delayChip(p: Params, tr: Translate): ParameterChip {
  const label = translateParameterKey('delay', tr)
  if (p.delayType === 'random') return { key: label, value: range(p.minDelay, p.maxDelay, 'ms', 10, 100) }
  return { key: label, value: `${num(p.fixedDelay, 100)}ms` }
}

function isDefaultDelay(p: Params): boolean {
  return p.delayType !== 'random' && num(p.fixedDelay, 100) === 100
}

function coordinate(p: Params, axis: 'X' | 'Y'): string {
  const value = `${text(p[axis.toLowerCase()])}px`
  if (!p.randomOffsetEnabled) return value
  const min = p[`randomOffset${axis}Min`] ?? 0
  const max = p[`randomOffset${axis}Max`] ?? p[`randomOffset${axis}`] ?? 0
  return `${value} + ${range(min, max, 'px', 0, 0)}`
}

function confidencePercent(value: unknown): string {
  const n = num(value, NaN)
  if (!Number.isFinite(n)) return ''
  return `${Math.round(n <= 1 ? n * 100 : n)}%`
}

/** The chips of a row, in the order the list shows them. */
export function getFormattedParameters(
  parameters: Params | undefined,
  translate: Translate = globalT,
): ParameterChip[] {
  const tr = translate
  const p = parameters ?? {}
  const chips: ParameterChip[] = []
  const used = new Set<string>()
  const push = (key: string, value: string, ...inputs: string[]) => {
    chips.push({ key: translateParameterKey(key, tr), value })
    used.add(key)
    for (const input of inputs) used.add(input)
  }
  const value = (key: string) => translateParameterValue(key, p[key], p, tr)
  const isMouseClick = isSet(p.button) && !isSet(p.advancedType) && !isSet(p.advanced_type)

  // 1. mouse click
  if (isMouseClick) {
    if (p.button === 'previous' || p.button === 'next') {
      push('button', value('button'))
    } else {
      push('button', value('button'))
      if (isSet(p.clickType)) push('clickType', value('clickType'))
      if (isSet(p.clickPhase)) push('clickPhase', value('clickPhase'))
      if (p.positionMode === 'relative') push('positionMode', tr('actionDisplay.relative'))
      if (isSet(p.x)) push('x', coordinate(p, 'X'))
      if (isSet(p.y)) push('y', coordinate(p, 'Y'))
      if (!isDefaultDelay(p)) chips.push(delayChip(p, tr))
      for (const k of [
        'delayType',
        'fixedDelay',
        'minDelay',
        'maxDelay',
        'randomOffsetEnabled',
        'positionMode',
        'randomOffsetXMin',
        'randomOffsetXMax',
        'randomOffsetYMin',
        'randomOffsetYMax',
        'randomOffsetX',
        'randomOffsetY',
      ])
        used.add(k)
    }
  }
  // 2. system settings
  if (isSet(p.category) && isSet(p.mode) && (p.category === 'sound' || p.category === 'brightness')) {
    push('mode', value('mode'), 'category')
    if (p.mode !== 'mute') {
      const n = num(p.mode === 'adjust' ? p.adjustValue : p.fixedValue, 0)
      const shown = p.mode === 'adjust' && n > 0 ? `+${n}` : `${n}`
      chips.push({
        key: tr(p.category === 'sound' ? 'actionDisplay.volume' : 'actionDisplay.brightness'),
        value: `${shown}%`,
      })
    }
    used.add('adjustValue')
    used.add('fixedValue')
  }
  // 3. window actions
  if (isSet(p.category) && isSet(p.actionType)) {
    used.add('category')
    used.add('actionType')
    if (isSet(p.windowTitle)) push('windowTitle', cut(text(p.windowTitle), 15))
    if (p.actionType === 'move') {
      if (isSet(p.positionType)) push('positionType', value('positionType'))
      if (isSet(p.x)) push('x', `${text(p.x)}px`)
      if (isSet(p.y)) push('y', `${text(p.y)}px`)
    }
    if (p.actionType === 'anchor' && isSet(p.anchor)) push('anchor', value('anchor'))
    if (p.actionType === 'align' && isSet(p.side)) push('side', value('side'))
  }
  // 3b. power and sleep commands: the command by its name, its group is implied
  const command = [p.commandType, p.category].find((v) => typeof v === 'string' && SYSTEM_COMMANDS.has(v))
  if (typeof command === 'string' || p.category === 'power' || p.category === 'sleep') {
    used.add('category')
    used.add('commandType')
    if (typeof command === 'string')
      chips.push({
        key: translateParameterKey('commandType', tr),
        value: tr(`editors.systemCommands.commands.${command}`),
      })
  }
  // 4. navigation
  if (isSet(p.navigationType)) {
    used.add('navigationType')
    if (isSet(p.direction)) push('direction', value('direction'))
    if (isSet(p.count)) push('count', text(p.count))
  }
  // 5. application launch
  if (isSet(p.selectionMode) || isSet(p.applicationPath) || isSet(p.selectedApplication)) {
    const app = p.selectedApplication as Params | undefined
    const name = app && typeof app === 'object' ? text(app.name) : ''
    const file =
      text(p.applicationPath ?? p.filePath)
        .split(/[\\/]/)
        .pop() ?? ''
    if (name || file) chips.push({ key: tr('editors.common.application'), value: name || file })
    if (p.runAsAdmin) push('runAsAdmin', tr('editors.common.yes'))
    for (const k of ['selectionMode', 'applicationPath', 'filePath', 'runAsAdmin']) used.add(k)
  }
  // 6. notification
  if (isSet(p.title) || isSet(p.messageText) || isSet(p.messages) || isSet(p.durationType)) {
    if (isSet(p.title)) push('title', cut(text(p.title), 15))
    if (isSet(p.messageText)) push('messageText', cut(text(p.messageText), 15))
    if (Array.isArray(p.messages)) {
      let n = 0
      for (const line of p.messages) {
        if (text(line).trim() === '') continue
        n += 1
        chips.push({ key: `${tr('actionDisplay.line')} ${n}`, value: cut(text(line), 15) })
      }
      used.add('messages')
    }
    if (isSet(p.selectedSound)) push('selectedSound', value('selectedSound'))
    push('durationType', translateParameterValue('durationType', p.durationType ?? 'medium', p, tr))
  } else if (isSet(p.selectedSound)) {
    push('selectedSound', value('selectedSound'))
  }
  // 7. captured key or combination
  const combination = p.capturedCombination
  if (Array.isArray(combination) && combination.length > 0) {
    push('capturedCombination', combination.map((k) => keyDisplayName(text(k), tr)).join(' + '))
  } else if (isSet(p.capturedKey)) {
    push('capturedKey', keyDisplayName(text(p.capturedKey), tr))
  }
  if (isSet(p.pressType)) push('pressType', value('pressType'))
  // 8. text
  if (typeof p.text === 'string' && p.text.trim() !== '') {
    push('text', cut(p.text.trim(), 10))
    if (isSet(p.speedType)) push('speedType', value('speedType'))
    if (isSet(p.speedLevel)) push('speedLevel', value('speedLevel'))
    if (p.speedType === 'linear' && p.speedLevel === 'custom') push('customDelay', `${num(p.customDelay, 0)}ms`)
    if (p.speedType === 'human' && p.speedLevel === 'custom') chips.push(delayChip({ delayType: 'random', ...p }, tr))
    const options = (['clearBefore', 'pressEnter'] as const)
      .filter((k) => p[k] === true)
      .map((k) => translateParameterKey(k, tr))
    if (options.length) chips.push({ key: tr('actionDisplay.options'), value: options.join(' + ') })
    for (const k of ['clearBefore', 'pressEnter', 'speedType', 'speedLevel', 'customDelay']) used.add(k)
  }
  // 9. advanced mouse
  const advanced = isSet(p.advancedType) || isSet(p.advanced_type)
  if (advanced) {
    used.add('advancedType')
    used.add('advanced_type')
    if (isSet(p.captureType)) push('captureType', value('captureType'))
    if (isSet(p.imageSelectionType)) push('imageSelectionType', value('imageSelectionType'))
    if (isSet(p.recognitionMode)) {
      const suffix =
        p.recognitionMode === 'manual' && isSet(p.matchMethod)
          ? `/${tr(`actionDisplay.matchMethods.${text(p.matchMethod)}`)}`
          : ''
      push('recognitionMode', `${value('recognitionMode')}${suffix}`, 'matchMethod')
    }
    if (isSet(p.confidence)) push('confidence', confidencePercent(p.confidence))
    if (isSet(p.searchText)) push('searchText', text(p.searchText))
  }
  // The threshold of an image search, under the name the user knows.
  if (!used.has('confidence') && !isSet(p.confidence) && isSet(p.confidenceThreshold))
    push('confidence', confidencePercent(p.confidenceThreshold), 'confidenceThreshold')
  // 10. the delay of other actions
  if (!isMouseClick && isSet(p.delayType)) {
    const plainInput = !isSet(p.pressType) && !isSet(p.capturedKey) && !isSet(p.capturedCombination)
    if (p.pressType === 'complete' || plainInput) chips.push(delayChip(p, tr))
    for (const k of ['delayType', 'fixedDelay', 'minDelay', 'maxDelay']) used.add(k)
  }
  // 11. position of an advanced click with a usable target
  if (advanced) {
    const hasTarget =
      isSet(p.selectedImage) ||
      isSet(p.capturedImage) ||
      (typeof p.searchText === 'string' && p.searchText.trim() !== '')
    if (hasTarget && isSet(p.x) && isSet(p.y)) {
      push('x', coordinate(p, 'X'))
      push('y', coordinate(p, 'Y'))
    }
    for (const k of [
      'x',
      'y',
      'randomOffsetEnabled',
      'randomOffsetXMin',
      'randomOffsetXMax',
      'randomOffsetYMin',
      'randomOffsetYMax',
    ])
      used.add(k)
  }
  // 12. the rest
  for (const [key, raw] of Object.entries(p)) {
    if (used.has(key) || HIDDEN.has(key) || !KEY_LABELS.has(key) || key === 'modifiers') continue
    if ((key === 'clearBefore' || key === 'pressEnter') && raw === false) continue
    if (raw === undefined || raw === null || (typeof raw === 'object' && !Array.isArray(raw))) continue
    const shown = translateParameterValue(key, raw, p, tr)
    if (shown === '') continue
    chips.push({ key: translateParameterKey(key, tr), value: shown })
  }
  if (Array.isArray(p.modifiers) && p.modifiers.length > 0) {
    chips.push({
      key: translateParameterKey('modifiers', tr),
      value: p.modifiers.map((m) => keyDisplayName(text(m), tr)).join(' + '),
    })
  }
  return chips
}

/** All chips as one text, or the "no parameters" text. */
export function formatParameters(parameters: Params | undefined, translate: Translate = globalT): string {
  const chips = getFormattedParameters(parameters, translate)
  if (chips.length === 0) return translate('macroEditor.noParameters')
  return chips.map((c) => `${c.key}: ${c.value}`).join(', ')
}
