import { describe, expect, it } from 'vitest'
import { fromMap, miniMapFrame, nodeBox, toMap, viewRect } from './miniMapFrame'

describe('overview map frame', () => {
  it('fits every box into the map, centred, and maps a point there and back', () => {
    // 1000 × 200 canvas units into a 160 × 100 map with a 6 px margin: the width decides.
    const frame = miniMapFrame(
      [
        { x: 0, y: 0, width: 400, height: 200 },
        { x: 600, y: 100, width: 400, height: 100 },
      ],
      { width: 160, height: 100 },
    )
    expect(frame.scale).toBeCloseTo(148 / 1000)
    expect(toMap(frame, 0, 0)).toEqual({ x: 6, y: (100 - 200 * frame.scale) / 2 })
    expect(toMap(frame, 1000, 200).x).toBeCloseTo(154)
    const back = fromMap(frame, 80, 50)
    expect(back.x).toBeCloseTo(500)
    expect(back.y).toBeCloseTo(100)
  })

  it.each([
    ['a start node', { type: 'start', x: 5, y: 6 }, { x: 5, y: 6, width: 200, height: 56 }],
    ['a logic node', { type: 'while', x: 0, y: 0 }, { x: 0, y: 0, width: 112, height: 112 }],
    ['an action node', { type: 'compare_system', x: -3, y: 2 }, { x: -3, y: 2, width: 200, height: 56 }],
  ])('draws %s at its size', (_name, { type, x, y }, box) => {
    expect(nodeBox({ id: 'n', type, parameters: {}, position: { x, y } })).toEqual(box)
  })

  it('reads the part of the canvas in view from the pan and zoom', () => {
    expect(viewRect({ x: -100, y: 50, zoom: 2 }, { width: 800, height: 600 })).toEqual({
      x: 50,
      y: -25,
      width: 400,
      height: 300,
    })
  })

  it('stays finite for an empty graph', () => {
    expect(miniMapFrame([], { width: 160, height: 100 }).scale).toBe(1)
  })
})
