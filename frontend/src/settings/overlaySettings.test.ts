import { describe, expect, it } from 'vitest'
import { displayChoiceEntries, readOverlayState } from './overlaySettings'

describe('reading the overlay settings', () => {
  it.each([
    [{}, 3],
    [{ 'overlay.hideDelaySeconds': '45' }, 30],
    [{ 'overlay.hideDelaySeconds': '0.5' }, 3],
    [{ 'overlay.hideDelaySeconds': 'soon' }, 3],
    [{ 'overlay.hideDelaySeconds': '7' }, 7],
  ])('hide delay of %j is %i s', (map, delay) => {
    expect(readOverlayState(map).hideDelay).toBe(delay)
  })

  it.each([
    [{}, 'macroStart'],
    [{ 'overlay.displayMode': 'normal', 'overlay.hideAfterExecution': 'true' }, 'duringExecution'],
    [{ 'overlay.showOnMacroStart': 'false' }, 'demand'],
    [{ 'overlay.displayMode': 'always', 'overlay.hideAfterExecution': 'true' }, 'always'],
    [{ 'overlay.displayMode': 'autoHide' }, 'autoHide'],
  ])('display choice of %j is %s', (map, choice) => {
    expect(readOverlayState(map).display).toBe(choice)
  })

  it('falls back for corners and flags it does not know', () => {
    const state = readOverlayState({
      'overlay.position': 'center',
      'overlay.enabled': 'no',
      'overlay.showOnAppStart': 'yes',
    })
    expect(state).toMatchObject({
      position: 'topRight',
      enabled: true,
      showOnAppStart: false,
      opacity: 95,
      shortcut: null,
    })
  })

  it('writes the three display keys of a choice in order', () => {
    expect(displayChoiceEntries('autoHide')).toEqual([
      ['overlay.displayMode', 'autoHide'],
      ['overlay.showOnMacroStart', 'true'],
      ['overlay.hideAfterExecution', 'false'],
    ])
  })
})
