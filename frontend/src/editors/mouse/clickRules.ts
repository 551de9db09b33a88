// The mouse click editor's parameters: what opening completes, how one change
// drags the others along, and the description a row shows.
import { completeMissing, type Parameters } from '../sections/editorContract'
import { keepOffsetsOrdered } from '../sections/positionRules'

export const SIDE_BUTTONS = ['previous', 'next'] as const

export function isSideButton(button: unknown): boolean {
  return button === 'previous' || button === 'next'
}

const OPENING_DEFAULTS: Parameters = {
  button: 'left',
  clickType: 'simple',
  clickPhase: 'complete',
  positionMode: 'absolute',
  x: 0,
  y: 0,
}

/** The parameters the editor writes when it opens, or null when nothing is missing. */
export function clickOpening(parameters: Parameters): Parameters | null {
  if (parameters.button !== undefined && parameters.clickType !== undefined && parameters.clickPhase !== undefined) {
    return null
  }
  return completeMissing(parameters, OPENING_DEFAULTS)
}

/** Sets one key, then applies the rules that keep the click consistent. */
export function applyClickChange(parameters: Parameters, key: string, value: unknown): Parameters {
  const previousButton = parameters.button
  let next: Parameters = { ...parameters, [key]: value }
  next = keepOffsetsOrdered(next, key)
  if (next.button === 'middle' && next.clickType === 'double') next.clickType = 'simple'
  if (next.clickPhase !== 'complete' && next.clickType === 'double') next.clickType = 'simple'
  if (key === 'button' && isSideButton(value)) {
    next = { ...next, clickType: 'simple', clickPhase: 'complete', modifiers: [] }
  }
  if (key === 'button' && value === 'left' && isSideButton(previousButton)) {
    next = { ...next, clickType: 'simple', clickPhase: 'complete' }
  }
  return next
}

/** Several keys, one after the other, through the same rules. */
export function applyClickChanges(parameters: Parameters, changes: Parameters): Parameters {
  return Object.entries(changes).reduce((acc, [key, value]) => applyClickChange(acc, key, value), parameters)
}

type Translate = (key: string) => string

function capitalise(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1)
}

export function clickDescription(parameters: Parameters, t: Translate): string {
  const button = parameters.button
  if (button === 'previous') return t('editors.mouseClick.previousButton')
  if (button === 'next') return t('editors.mouseClick.nextButton')
  const names: Record<string, string> = {
    left: 'editors.mouseClick.leftButtonName',
    right: 'editors.mouseClick.rightButtonName',
    middle: 'editors.mouseClick.middleButtonName',
  }
  const name = t(names[typeof button === 'string' && button in names ? button : 'left'])
  if (parameters.clickPhase === 'down') return capitalise(`${t('editors.mouseClick.pressName')} ${name}`)
  if (parameters.clickPhase === 'up') return capitalise(`${t('editors.mouseClick.releaseName')} ${name}`)
  if (parameters.clickType === 'double') return capitalise(`${t('editors.mouseClick.double')} ${name}`)
  return capitalise(name)
}

/** Whether the press-release delay is the default one (fixed 100 ms, or not set). */
export function isDefaultDelay(parameters: Parameters): boolean {
  const fixed = parameters.delayType === undefined || parameters.delayType === 'fixed'
  return fixed && (parameters.fixedDelay === undefined || parameters.fixedDelay === 100)
}

/** The keys turning the press-release delay off writes. */
export const DELAY_OFF: Parameters = { delayType: 'fixed', fixedDelay: 100, minDelay: undefined, maxDelay: undefined }
