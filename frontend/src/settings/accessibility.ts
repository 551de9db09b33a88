import { readonly, ref } from 'vue'
import { startupSettings, type SettingsMap } from './appSettings'
import { SettingsService } from './SettingsService'
import { reportError } from './frameServices'

export const TEXT_SCALES = [90, 100, 110, 125, 150] as const
export const DEFAULT_TEXT_SCALE = 100
export const MOTION_OPTIONS = ['full', 'reduced'] as const
export type TextScale = (typeof TEXT_SCALES)[number]
export type MotionPreference = (typeof MOTION_OPTIONS)[number]

export function normalizeTextScale(value: unknown): TextScale {
  const n = typeof value === 'number' ? value : Number(value)
  return (TEXT_SCALES as readonly number[]).includes(n) ? (n as TextScale) : DEFAULT_TEXT_SCALE
}

// "system" was once a choice of its own; it now means the same as "full".
export function normalizeMotion(value: unknown): MotionPreference {
  return value === 'reduced' ? 'reduced' : 'full'
}

const textScale = ref<TextScale>(DEFAULT_TEXT_SCALE)
const motion = ref<MotionPreference>('full')
// The small windows (overlay, countdown, recording panel) keep their own size.
let scaleText = true
let initialised = false

export function applyAccessibility(withTextScale = scaleText): void {
  if (typeof document === 'undefined') return
  const root = document.documentElement
  root.setAttribute('data-motion', motion.value)
  if (withTextScale && textScale.value !== DEFAULT_TEXT_SCALE) root.style.fontSize = `${textScale.value}%`
  else root.style.removeProperty('font-size')
}

/** Reads both preferences from the start-up settings and applies them. */
export function initAccessibility(withTextScale = true, settings: SettingsMap | null = startupSettings()): void {
  initialised = true
  scaleText = withTextScale
  textScale.value = normalizeTextScale(settings?.['accessibility.textScale'])
  motion.value = normalizeMotion(settings?.['accessibility.motion'])
  applyAccessibility(withTextScale)
}

function ensureInitialised(): void {
  if (!initialised) {
    const settings = startupSettings()
    initialised = true
    textScale.value = normalizeTextScale(settings?.['accessibility.textScale'])
    motion.value = normalizeMotion(settings?.['accessibility.motion'])
  }
}

async function save(key: string, value: string): Promise<void> {
  try {
    await SettingsService.setSetting(key, value)
  } catch (error) {
    reportError(error, 'Saving accessibility settings')
  }
}

async function setTextScale(value: number): Promise<void> {
  textScale.value = normalizeTextScale(value)
  applyAccessibility()
  await save('accessibility.textScale', String(textScale.value))
}

async function setMotion(value: string): Promise<void> {
  motion.value = normalizeMotion(value)
  applyAccessibility()
  await save('accessibility.motion', motion.value)
}

export function useAccessibility() {
  ensureInitialised()
  return {
    textScale: readonly(textScale),
    motion: readonly(motion),
    textScales: TEXT_SCALES,
    motionOptions: MOTION_OPTIONS,
    setTextScale,
    setMotion,
  }
}
