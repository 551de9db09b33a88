// Volume and brightness: the rules by which typed values become stored ones.
import type { Parameters } from './editorAction'

type Translate = (key: string) => string

export const SETTINGS_CATEGORIES = ['sound', 'brightness'] as const
export const ADJUST_MIN = -100
export const ADJUST_MAX = 100
export const FIXED_MIN = 2
export const FIXED_MAX = 100
export const WHEEL_STEP = 10

/** What choosing a category or a mode resets. */
export const MODE_RESET = { adjustValue: 0, fixedValue: 50 }
export const CATEGORY_DEFAULTS = { mode: 'adjust', ...MODE_RESET }

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value))
// The volume moves in steps of 2 %, so a value goes to the nearest even number,
// halves upwards (3 gives 4, -3 gives -2).
const nearestEven = (value: number) => Math.round(value / 2) * 2

/**
 * The stored adjustment for a typed text, or null when the text is to be
 * ignored: empty or a lone "-" (the user is still typing) or not a number.
 */
export function readAdjustValue(text: string): number | null {
  const trimmed = text.trim()
  if (trimmed === '' || trimmed === '-') return null
  const value = Number(trimmed)
  if (!Number.isFinite(value)) return null
  return clamp(nearestEven(value), ADJUST_MIN, ADJUST_MAX)
}

export function wheelAdjustValue(current: unknown, deltaY: number): number {
  const base = typeof current === 'number' && Number.isFinite(current) ? current : 0
  return clamp(base + (deltaY < 0 ? WHEEL_STEP : -WHEEL_STEP), ADJUST_MIN, ADJUST_MAX)
}

export function readFixedValue(raw: unknown): number {
  const value = typeof raw === 'number' ? raw : Number(raw)
  return clamp(nearestEven(Number.isFinite(value) ? value : 50), FIXED_MIN, FIXED_MAX)
}

export function settingsDescription(parameters: Parameters, t: Translate): string {
  const category = parameters.category
  if (category !== 'sound' && category !== 'brightness') return t('editors.systemSettings.title')
  const label = t(
    category === 'sound' ? 'editors.systemSettings.soundCategory' : 'editors.systemSettings.brightnessCategory',
  )
  const mode = parameters.mode
  if (mode === 'mute') return `${label} - ${t('editors.systemSettings.mute')}`
  if (mode === 'adjust') {
    const value = Number(parameters.adjustValue ?? 0)
    if (Number.isFinite(value) && value !== 0) {
      return `${label} - ${t('editors.systemSettings.adjust')} ${value > 0 ? '+' : ''}${value}%`
    }
  }
  if (mode === 'set') {
    const value = Number(parameters.fixedValue ?? 50)
    if (Number.isFinite(value) && value !== 50) return `${label} - ${t('editors.systemSettings.set')} ${value}%`
  }
  return label
}
