// The keyboard editors' parameters: opening, choices and descriptions.
import { completeMissing, type Parameters } from '../sections/editorContract'

type Translate = (key: string) => string

export function keyDescription(parameters: Parameters, t: Translate): string {
  if (parameters.inputType === 'key') return t('editors.keyboard.singleKeyDescription')
  if (parameters.inputType === 'combination') return t('editors.keyboard.combinationDescription')
  return t('editors.keyboard.defaultDescription')
}

export function keyOpening(parameters: Parameters): Parameters | null {
  if (parameters.inputType !== undefined && parameters.pressType !== undefined) return null
  return completeMissing(parameters, { inputType: 'key', pressType: 'complete' })
}

export function chooseInputType(parameters: Parameters, inputType: 'key' | 'combination'): Parameters {
  if (inputType === 'key') return { ...parameters, inputType, capturedCombination: undefined }
  return { ...parameters, inputType, capturedKey: undefined }
}

export function saveCapture(parameters: Parameters, value: string | string[]): Parameters {
  const next: Parameters = Array.isArray(value)
    ? { ...parameters, capturedCombination: [...value] }
    : { ...parameters, capturedKey: value }
  if (next.pressType === undefined) next.pressType = 'complete'
  return next
}

export const SPEED_PRESETS = {
  linear: { normal: { customDelay: 50 }, fast: { customDelay: 20 } },
  human: { normal: { minDelay: 50, maxDelay: 250 }, fast: { minDelay: 20, maxDelay: 100 } },
} as const

export function textOpening(parameters: Parameters): Parameters | null {
  if (parameters.speedType !== undefined && parameters.speedLevel !== undefined) return null
  return completeMissing(parameters, { speedType: 'instant', speedLevel: 'normal' })
}

export function chooseSpeedType(parameters: Parameters, speedType: 'instant' | 'linear' | 'human'): Parameters {
  const next: Parameters = {
    ...parameters,
    speedType,
    customDelay: undefined,
    minDelay: undefined,
    maxDelay: undefined,
  }
  if (speedType === 'instant') return { ...next, customDelay: 0 }
  return { ...next, speedLevel: 'normal', ...SPEED_PRESETS[speedType].normal }
}

export function chooseSpeedLevel(parameters: Parameters, level: 'normal' | 'fast' | 'custom'): Parameters {
  const next = { ...parameters, speedLevel: level }
  const type = parameters.speedType
  if (level === 'custom' || (type !== 'linear' && type !== 'human')) return next
  return { ...next, ...SPEED_PRESETS[type][level] }
}

export function chooseTextOptions(parameters: Parameters, chosen: string[]): Parameters {
  return { ...parameters, clearBefore: chosen.includes('clearBefore'), pressEnter: chosen.includes('pressEnter') }
}

export function textDescription(parameters: Parameters, t: Translate): string {
  const text = typeof parameters.text === 'string' ? parameters.text : ''
  if (text === '') return t('editors.keyboardText.noText')
  const chars = [...text]
  const shown = chars.length > 50 ? `${chars.slice(0, 50).join('')}...` : text
  return `${t('editors.keyboardText.typeText')}: ${shown}`
}
