// Reading the PNG data URLs the screen commands answer, without an image library.
import assert from 'node:assert/strict'
import { inflateSync } from 'node:zlib'

export const PREFIX = 'data:image/png;base64,'

// A PNG's width, height and pixels (8-bit RGB or RGBA, not interlaced), as [r, g, b] rows.
export function decodePng(url) {
  assert.ok(url.startsWith(PREFIX), `not a PNG data URL: ${url.slice(0, 40)}`)
  const bytes = Buffer.from(url.slice(PREFIX.length), 'base64')
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'PNG signature')
  let offset = 8
  let width, height, colourType
  const data = []
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset)
    const type = bytes.toString('latin1', offset + 4, offset + 8)
    const body = bytes.subarray(offset + 8, offset + 8 + length)
    if (type === 'IHDR') {
      width = body.readUInt32BE(0)
      height = body.readUInt32BE(4)
      assert.equal(body[8], 8, 'bit depth')
      colourType = body[9]
      assert.equal(body[12], 0, 'interlace')
    } else if (type === 'IDAT') {
      data.push(body)
    }
    offset += 12 + length
  }
  const channels = { 2: 3, 6: 4 }[colourType]
  assert.ok(channels, `colour type ${colourType}`)
  const raw = inflateSync(Buffer.concat(data))
  const stride = width * channels
  const pixels = Buffer.alloc(stride * height)
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)]
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1))
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0
      const c = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0
      let v = line[i]
      if (filter === 1) v += a
      else if (filter === 2) v += b
      else if (filter === 3) v += (a + b) >> 1
      else if (filter === 4) {
        const p = a + b - c
        const pa = Math.abs(p - a),
          pb = Math.abs(p - b),
          pc = Math.abs(p - c)
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c
      }
      pixels[y * stride + i] = v & 0xff
    }
  }
  const at = (x, y) => {
    const i = y * stride + x * channels
    return channels === 4
      ? [pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]]
      : [pixels[i], pixels[i + 1], pixels[i + 2], 255]
  }
  return { width, height, at }
}
