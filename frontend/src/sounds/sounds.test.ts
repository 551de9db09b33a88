import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { normalizeVolume, readSoundPreferences, shouldPlay } from './soundPreferences'

describe('reading sound preferences', () => {
  it('plays everything at full volume when nothing is stored', () => {
    expect(readSoundPreferences({})).toEqual({
      enabled: true,
      volume: 100,
      effects: { macroEnd: true, recordingStart: true },
    })
  })

  it.each([
    [{ 'sound.enabled': 'false' }, 'enabled', false],
    [{ 'sound.enabled': 'no' }, 'enabled', true],
    [{ 'sound.macroEnd': 'false' }, 'macroEnd', false],
    [{ 'sound.recordingStart': 'FALSE' }, 'recordingStart', true],
  ])('%j → %s is %s', (map, field, expected) => {
    const read = readSoundPreferences(map)
    const value = field === 'enabled' ? read.enabled : read.effects[field as 'macroEnd' | 'recordingStart']
    expect(value).toBe(expected)
  })

  it.each([
    ['0', 0],
    ['', 0],
    ['abc', 100],
    ['42.5', 43],
    ['150', 100],
    ['-5', 0],
  ])('stored volume "%s" reads %i', (text, expected) => {
    expect(readSoundPreferences({ 'sound.volume': text }).volume).toBe(expected)
  })

  it.each([
    [150, 100],
    [-5, 0],
    [42.5, 43],
    [Number.NaN, 100],
    [Infinity, 100],
  ])('setVolume(%s) keeps %i', (value, expected) => {
    expect(normalizeVolume(value)).toBe(expected)
  })
})

describe('gating', () => {
  const base = { enabled: true, volume: 60, effects: { macroEnd: true, recordingStart: true } }
  it.each([
    [base, true],
    [{ ...base, enabled: false }, false],
    [{ ...base, volume: 0 }, false],
    [{ ...base, effects: { macroEnd: false, recordingStart: true } }, false],
  ])('%j plays macroEnd: %s', (prefs, expected) => {
    expect(shouldPlay(prefs, 'macroEnd')).toBe(expected)
  })
})

describe('useSounds', () => {
  const played: number[] = []
  let shell: FakeShell

  beforeEach(() => {
    played.length = 0
    vi.resetModules()
    vi.stubGlobal(
      'Audio',
      class {
        volume = 1
        play() {
          played.push(this.volume)
          return Promise.reject(new Error('NotAllowedError'))
        }
      },
    )
    shell = installFakeShell({ commands: { set_setting: () => null } })
  })

  afterEach(() => {
    vi.unstubAllGlobals()
    shell.uninstall()
  })

  async function load(settings: Record<string, string>) {
    const mod = await import('./useSounds')
    mod.initSoundPreferences(settings)
    mod.EFFECT_URLS.macroEnd = 'macro-end.mp3'
    return mod
  }

  it('the test button ignores the switches but not a zero volume', async () => {
    const mod = await load({ 'sound.enabled': 'false', 'sound.volume': '40' })
    mod.playSoundEffect('macroEnd')
    mod.useSounds().previewSound('macroEnd')
    expect(played).toEqual([0.4])
    await mod.useSounds().setVolume(0)
    mod.useSounds().previewSound('macroEnd')
    expect(played).toHaveLength(1)
  })

  it('stores each change at once and keeps it when the save fails', async () => {
    const mod = await load({})
    const { setVolume, setEffectEnabled, preferences } = mod.useSounds()
    await setVolume(42.5)
    await setEffectEnabled('recordingStart', false)
    expect(shell.callsOf('set_setting')).toEqual([
      { key: 'sound.volume', value: '43' },
      { key: 'sound.recordingStart', value: 'false' },
    ])
    shell.handle('set_setting', () => {
      throw 'disk full'
    })
    await mod.useSounds().setEnabled(false)
    expect(preferences.enabled).toBe(false)
  })
})
