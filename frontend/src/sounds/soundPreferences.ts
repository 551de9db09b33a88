import { flagOnUnlessFalse, type SettingsMap } from '@/settings/appSettings'

export const SOUND_EFFECTS = ['macroEnd', 'recordingStart'] as const
export type SoundEffect = (typeof SOUND_EFFECTS)[number]

export interface SoundPreferences {
  enabled: boolean
  volume: number
  effects: Record<SoundEffect, boolean>
}

export const EFFECT_SETTING_KEYS: Record<SoundEffect, string> = {
  macroEnd: 'sound.macroEnd',
  recordingStart: 'sound.recordingStart',
}

/** A volume in whole percent: non-numbers give 100, halves round up, 0..100. */
export function normalizeVolume(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : Number.NaN
  if (!Number.isFinite(n)) return 100
  return Math.min(100, Math.max(0, Math.floor(n + 0.5)))
}

export function readSoundPreferences(settings: SettingsMap | null | undefined): SoundPreferences {
  const s = settings ?? {}
  const volumeText = s['sound.volume']
  return {
    enabled: flagOnUnlessFalse(s['sound.enabled']),
    // An empty stored text converts to 0, i.e. silence, as Number('') does.
    volume: typeof volumeText === 'string' ? normalizeVolume(volumeText) : 100,
    effects: {
      macroEnd: flagOnUnlessFalse(s[EFFECT_SETTING_KEYS.macroEnd]),
      recordingStart: flagOnUnlessFalse(s[EFFECT_SETTING_KEYS.recordingStart]),
    },
  }
}

/** Whether an effect plays on its own event (the test button ignores the switches). */
export function shouldPlay(preferences: SoundPreferences, effect: SoundEffect): boolean {
  return preferences.enabled && preferences.effects[effect] && preferences.volume > 0
}
