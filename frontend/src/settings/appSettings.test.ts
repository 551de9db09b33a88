import { describe, expect, it } from 'vitest'
import { autoSaveDelay, nextTheme, readAppSettings, settingsEntries } from './appSettings'

describe('reading stored settings', () => {
  it.each([
    [{}, true],
    [{ 'defaultValues.enabled': 'false' }, false],
    [{ 'defaultValues.enabled': 'true' }, true],
    // Only the exact text "true" turns a stored flag on.
    [{ 'defaultValues.enabled': 'TRUE' }, false],
    [{ 'defaultValues.enabled': '' }, false],
  ])('defaultValues.enabled from %j is %s', (map, expected) => {
    expect(readAppSettings(map).defaultValues.enabled).toBe(expected)
  })

  it.each([
    ['0', 300],
    ['', 300],
    ['fast', 300],
    ['250ms', 250],
    ['  -20', -20],
    ['+40', 40],
    ['1200', 1200],
  ])('defaultValues.duration "%s" reads %i', (text, expected) => {
    expect(readAppSettings({ 'defaultValues.duration': text }).defaultValues.duration).toBe(expected)
  })

  it.each([
    ['TRUE', false],
    ['true', true],
    [undefined, false],
  ])('hoverToOpenPalette %s reads %s', (text, expected) => {
    const map: Record<string, string> = text === undefined ? {} : { hoverToOpenPalette: text }
    expect(readAppSettings(map).hoverToOpenPalette).toBe(expected)
  })

  it('keeps text members as stored and uses defaults only for absent or empty texts', () => {
    const read = readAppSettings({
      theme: '',
      locale: 'en',
      'autoSave.duration': 'weird',
      graphOrientation: 'vertical',
    })
    expect(read.theme).toBe('dark')
    expect(read.locale).toBe('en')
    expect(read.autoSave).toEqual({ mode: 'auto', duration: 'weird' })
    expect(read.graphOrientation).toBe('vertical')
    expect(readAppSettings({ theme: 'blue' }).theme).toBe('blue')
  })
})

describe('writing settings', () => {
  it('writes only the members present, booleans and numbers as text', () => {
    expect(settingsEntries({ defaultValues: { enabled: false }, hoverToOpenPalette: true })).toEqual([
      ['defaultValues.enabled', 'false'],
      ['hoverToOpenPalette', 'true'],
    ])
    expect(settingsEntries({ defaultValues: { duration: 450 }, locale: 'en' })).toEqual([
      ['locale', 'en'],
      ['defaultValues.duration', '450'],
    ])
  })
})

describe('derived values', () => {
  it.each([
    ['light', 'dark'],
    ['dark', 'slate'],
    ['slate', 'light'],
    ['blue', 'light'],
  ])('the theme after %s is %s', (from, to) => {
    expect(nextTheme(from)).toBe(to)
  })

  it.each([
    ['manual', 'long', 0],
    ['auto', 'short', 1000],
    ['auto', 'instant', 0],
    ['auto', 'long', 5000],
    ['auto', 'whatever', 1000],
  ])('auto-save %s/%s waits %i ms', (mode, duration, delay) => {
    expect(autoSaveDelay({ mode, duration })).toBe(delay)
  })
})
