import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'

const reportError = vi.fn()
vi.mock('./frameServices', async (original) => ({
  ...(await original<typeof import('./frameServices')>()),
  reportError: (...args: unknown[]) => reportError(...args),
}))

import { initAccessibility, normalizeMotion, normalizeTextScale, useAccessibility } from './accessibility'

let shell: FakeShell
const root = document.documentElement

beforeEach(() => {
  reportError.mockReset()
  shell = installFakeShell({ commands: { set_setting: () => null } })
})

afterEach(() => {
  shell.uninstall()
  root.style.removeProperty('font-size')
})

describe('accessibility preferences', () => {
  it.each([
    ['105', 100],
    ['125', 125],
    ['', 100],
    [undefined, 100],
    [150, 150],
  ])('text scale %s reads %i', (value, scale) => {
    expect(normalizeTextScale(value)).toBe(scale)
  })

  it.each([
    ['system', 'full'],
    ['Reduced', 'full'],
    ['reduced', 'reduced'],
    [undefined, 'full'],
  ])('motion %s reads %s', (value, motion) => {
    expect(normalizeMotion(value)).toBe(motion)
  })

  it('scales the root text only in windows that ask for it; motion applies everywhere', () => {
    initAccessibility(false, { 'accessibility.textScale': '125', 'accessibility.motion': 'reduced' })
    expect(root.style.fontSize).toBe('')
    expect(root.getAttribute('data-motion')).toBe('reduced')
    initAccessibility(true, { 'accessibility.textScale': '125' })
    expect(root.style.fontSize).toBe('125%')
    expect(root.getAttribute('data-motion')).toBe('full')
  })

  it('applies a change at once, saves it, and keeps it when the save fails', async () => {
    initAccessibility(true, {})
    const { setTextScale, textScale } = useAccessibility()
    await setTextScale(110)
    expect(root.style.fontSize).toBe('110%')
    expect(shell.callsOf('set_setting')).toEqual([{ key: 'accessibility.textScale', value: '110' }])
    shell.handle('set_setting', () => {
      throw 'disk full'
    })
    await setTextScale(100)
    expect(root.style.fontSize).toBe('')
    expect(textScale.value).toBe(100)
    expect(reportError).toHaveBeenCalledWith('disk full', 'Saving accessibility settings')
  })
})
