import { reactive, readonly } from 'vue'
import { startupSettings, type SettingsMap } from '@/settings/appSettings'
import { SettingsService } from '@/settings/SettingsService'
import { reportError } from '@/settings/frameServices'
import {
  EFFECT_SETTING_KEYS,
  SOUND_EFFECTS,
  normalizeVolume,
  readSoundPreferences,
  shouldPlay,
  type SoundEffect,
  type SoundPreferences,
} from './soundPreferences'

// The effect files live with the page's other assets; looked up by name so a
// missing file only silences its effect.
const soundFiles = import.meta.glob('@/assets/**/*.mp3', { eager: true, query: '?url', import: 'default' }) as Record<
  string,
  string
>
const FILE_NAMES: Record<SoundEffect, string> = { macroEnd: 'macro-end.mp3', recordingStart: 'recording-start.mp3' }

function findFile(name: string): string | undefined {
  const path = Object.keys(soundFiles).find((file) => file === name || file.endsWith(`/${name}`))
  return path ? soundFiles[path] : undefined
}

/** The URL of each effect's file; an effect without a file stays silent. */
export const EFFECT_URLS: Partial<Record<SoundEffect, string>> = {
  macroEnd: findFile(FILE_NAMES.macroEnd),
  recordingStart: findFile(FILE_NAMES.recordingStart),
}

const preferences = reactive<SoundPreferences>(readSoundPreferences(null))
let initialised = false

export function initSoundPreferences(settings: SettingsMap | null = startupSettings()): void {
  initialised = true
  Object.assign(preferences, readSoundPreferences(settings))
}

function ensureInitialised(): void {
  if (!initialised) initSoundPreferences()
}

function play(effect: SoundEffect, volume: number): void {
  if (volume <= 0) return
  try {
    const url = EFFECT_URLS[effect]
    if (!url) return
    const audio = new Audio(url)
    audio.volume = volume / 100
    // A web view may refuse to start playback; a missed chime is not worth a message.
    const started = audio.play() as Promise<void> | undefined
    if (started && typeof started.catch === 'function') started.catch(() => undefined)
  } catch {
    // Same as above: no audio is not an error the user needs to see.
  }
}

export function playSoundEffect(effect: SoundEffect): void {
  ensureInitialised()
  if (shouldPlay(preferences, effect)) play(effect, preferences.volume)
}

async function save(key: string, value: string): Promise<void> {
  try {
    await SettingsService.setSetting(key, value)
  } catch (error) {
    reportError(error, 'Saving sound settings')
  }
}

async function setEnabled(enabled: boolean): Promise<void> {
  preferences.enabled = enabled
  await save('sound.enabled', enabled ? 'true' : 'false')
}

async function setVolume(volume: number): Promise<void> {
  preferences.volume = normalizeVolume(volume)
  await save('sound.volume', String(preferences.volume))
}

async function setEffectEnabled(effect: SoundEffect, enabled: boolean): Promise<void> {
  preferences.effects[effect] = enabled
  await save(EFFECT_SETTING_KEYS[effect], enabled ? 'true' : 'false')
}

function previewSound(effect: SoundEffect): void {
  ensureInitialised()
  play(effect, preferences.volume)
}

export function useSounds() {
  ensureInitialised()
  return {
    preferences: readonly(preferences),
    effects: SOUND_EFFECTS,
    setEnabled,
    setVolume,
    setEffectEnabled,
    previewSound,
  }
}
